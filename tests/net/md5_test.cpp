/*
 * Checks the MD5 code two ways: fixed input and digest pairs through the one-shot HexDigest, and
 * random inputs fed through Update in growing pieces, then Final and Hex, against the digests
 * python3 prints for the same bytes. The second test writes each input and a script into a
 * temporary directory, and skips itself when the script cannot run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "net/md5.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace orvane::net {
namespace {

TEST(Md5, Rfc1321TestSuite) {
  struct Case {
    const char* input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // The expected digests are lowercase, so HexDigest must produce lowercase hex; the input is
  // printed on failure to name the case.
  for (const auto& c : cases) EXPECT_EQ(Md5::HexDigest(c.input, std::strlen(c.input)), c.digest) << c.input;
}

// Random inputs of every length around the 64-byte block and its padding boundary, fed in
// uneven pieces, against Python's hashlib.
TEST(Md5, AgreesWithHashlib) {
  test::TempDir dir;
  // A fixed seed gives the same inputs on every run.
  std::mt19937 rng(5);
  std::vector<std::vector<uint8_t>> inputs;
  // 55 bytes plus the 0x80 pad byte and the 8-byte length fill one block exactly, while 56 forces
  // a second padding block.
  for (size_t len : {1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 100000}) {
    std::vector<uint8_t> v(len);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    inputs.push_back(v);
  }
  std::string script = "import hashlib\n";
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string f = dir.File("in" + std::to_string(i));
    test::WriteFile(f, inputs[i]);
    // One print per input, in order, so line i of the output is the digest of inputs[i].
    script += "print(hashlib.md5(open('" + f + "','rb').read()).hexdigest())\n";
  }
  test::WriteText(dir.File("check.py"), script);
  const auto r = test::RunCommand({"python3", dir.File("check.py")});
  if (r.exitCode != 0) GTEST_SKIP() << "python3 is not available: " << r.err;
  const auto expected = test::Lines(r.out);
  ASSERT_EQ(expected.size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    Md5 m;
    size_t done = 0, step = 1;
    while (done < inputs[i].size()) {
      const size_t n = std::min(step, inputs[i].size() - done);
      m.Update(inputs[i].data() + done, n);
      done += n;
      // Pieces grow 1, 4, 13, 40, 121 and so on; a 64-byte input goes in as 1+4+13+40 = 58 bytes,
      // then the last 6.
      step = step * 3 + 1;
    }
    EXPECT_EQ(Md5::Hex(m.Final()), expected[i]) << inputs[i].size() << " bytes";
  }
}

}  // namespace
}  // namespace orvane::net
