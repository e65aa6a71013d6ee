// qrf verify: checks an export against its manifest. One line per output, "PATH<TAB>ok" or
// "PATH<TAB>what differs"; exit 0 when every output holds, 1 when one does not, 2 when the
// manifest cannot be read.
#include <cstdio>

#include "command.h"
#include "evidence/manifest.h"
#include "evidence/verify.h"

namespace qrf {
namespace {

int RunVerify(const std::vector<std::string>& argv) {
  const Args args(argv, {"format"}, {});
  if (args.Positional().size() != 1) throw UsageError{"expected one MANIFEST"};
  const int format = static_cast<int>(args.GetInt("format", 5, 0, 6));
  const std::string path = args.Positional()[0];
  evidence::Manifest manifest;
  std::string error;
  if (!evidence::ReadManifest(path, &manifest, &error)) {
    Complain(error);
    return kExitUsage;
  }
  if (manifest.outputs.empty()) {
    Complain(path + ": the manifest lists no output");
    return kExitUsage;
  }
  bool all = true;
  for (const auto& v : evidence::VerifyManifest(manifest, path, format)) {
    std::printf("%s\t%s\n", v.path.c_str(), v.ok ? "ok" : v.problem.c_str());
    all = all && v.ok;
  }
  return all ? kExitOk : kExitFailure;
}

const RegisterCommand kRegister("verify", "verify MANIFEST [--format N]", RunVerify);

}  // namespace
}  // namespace qrf
