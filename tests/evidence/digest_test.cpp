/*
 * Checks the two-hash digest pair against fixed SHA-256 and MD5 vectors, feeding each input once
 * in a single update and once a byte at a time, so that how the input is split cannot change the
 * result. It then checks that HashFile reports the byte count and MD5 of a file it can read, and
 * that once the file is gone it returns not-ok with an error text.
 */
#include "evidence/digest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// FIPS 180-2 and RFC 1321 test vectors, fed whole and byte by byte.
TEST(Digest, KnownVectorsInAnyPieces) {
  struct Case {
    std::string input, sha256, md5;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f7846f55cf23e14eebeab5b4e1550cad5b509e3348fbc4efa3a1413d393cb650",
       "f96b697d7cb7938d525a2f31aaf161d0"},
  };
  for (const auto& c : cases) {
    evidence::DigestPair whole;
    whole.Update(c.input.data(), c.input.size());
    EXPECT_EQ(whole.sha256.FinishHex(), c.sha256) << c.input;
    EXPECT_EQ(whole.md5.FinishHex(), c.md5) << c.input;
    evidence::DigestPair bytes;
    // One update per character: a digest that buffers partial blocks between calls must give the
    // same result as the single update above.
    for (char ch : c.input) bytes.Update(&ch, 1);
    EXPECT_EQ(bytes.sha256.FinishHex(), c.sha256) << c.input;
    EXPECT_EQ(bytes.md5.FinishHex(), c.md5) << c.input;
  }
}

TEST(Digest, HashFileReadsEveryByteAndSaysWhyItCannot) {
  char path[] = "/tmp/digest_testXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "abc", 3), 3);
  close(fd);
  auto d = evidence::HashFile(path);
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.bytes, 3u);
  EXPECT_EQ(d.md5, "900150983cd24fb0d6963f7d28e17f72");
  // Removing the file before the second call gives a path that surely existed but can no longer be
  // read, so the failing branch is reached.
  unlink(path);
  auto missing = evidence::HashFile(path);
  EXPECT_FALSE(missing.ok);
  EXPECT_FALSE(missing.error.empty());
}

}  // namespace
