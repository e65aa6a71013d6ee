// Checking an export against its manifest: every output hashed again, and a native copy also
// decoded again, picture by picture.
#pragma once

#include <string>
#include <vector>

#include "evidence/manifest.h"

namespace evidence {

struct VerifiedOutput {
  std::string path;  // as found: relative paths are taken from the manifest's folder
  bool ok = false;
  std::string problem;  // what differs, when !ok
};

// Checks each output of `manifest`, read from `manifestPath`. A native copy is decoded as
// `qrf decode --framemd5` decodes it (video format `format`) and each picture's MD5 compared.
std::vector<VerifiedOutput> VerifyManifest(const Manifest& manifest, const std::string& manifestPath,
                                           int format = 5);

}  // namespace evidence
