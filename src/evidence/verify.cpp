/*
 * Checks the outputs a manifest lists against the files now on disk. VerifyManifest resolves each
 * output's path, hashes it with HashFile, and compares the size, then the SHA-256. For native
 * outputs it also decodes the file again through PictureDigestLines and matches those lines
 * against the per-picture MD5s kept in the manifest. All problems found for one output are joined
 * into its problem text, and the output is ok only when that text is empty.
 */
#include "evidence/verify.h"

#include <filesystem>

#include "evidence/digest.h"
#include "evidence/export_walk.h"

namespace evidence {

namespace fs = std::filesystem;

namespace {

std::string ComparePictures(const std::vector<std::string>& expected, const std::vector<std::string>& found) {
  size_t differing = 0, first = 0;
  const size_t n = std::max(expected.size(), found.size());
  for (size_t i = 0; i < n; ++i) {
    const bool same = i < expected.size() && i < found.size() && expected[i] == found[i];
    if (!same && differing++ == 0) first = i;
  }
  if (differing == 0) return "";
  std::string text =
      std::to_string(differing) + " of " + std::to_string(expected.size()) + " pictures differ";
  if (found.size() != expected.size()) text += " (" + std::to_string(found.size()) + " decoded)";
  text += ", the first at line " + std::to_string(first + 1);
  return text;
}

}  // namespace

std::vector<VerifiedOutput> VerifyManifest(const Manifest& manifest, const std::string& manifestPath,
                                           int format) {
  std::vector<VerifiedOutput> results;
  // Relative output paths are taken from the manifest's folder, which fs::absolute derives from
  // the current directory when manifestPath is relative.
  const fs::path base = fs::absolute(manifestPath).parent_path();
  for (const ManifestOutput& o : manifest.outputs) {
    VerifiedOutput v;
    const fs::path p(o.path);
    v.path = (p.is_absolute() ? p : base / p).lexically_normal().string();
    const FileDigests d = HashFile(v.path);
    auto add = [&](const std::string& problem) {
      if (!problem.empty()) v.problem += (v.problem.empty() ? "" : "; ") + problem;
    };
    if (!d.ok) {
      add("cannot be read (" + d.error + ")");
    } else {
      // The SHA-256 is compared only when the size matches; the native decode below runs in either
      // case, as long as the file could be read.
      if (d.bytes != o.size)
        add("size " + std::to_string(d.bytes) + ", the manifest says " + std::to_string(o.size));
      else if (d.sha256 != o.sha256)
        add("SHA-256 differs: " + d.sha256 + ", the manifest says " + o.sha256);
      // A native copy is also played again: which pictures changed says more than a hash.
      if (o.kind == "native") {
        SourceSpec spec;
        spec.path = v.path;
        spec.format = format;
        std::vector<std::string> lines;
        std::string error;
        if (!PictureDigestLines(spec, &lines, &error))
          add("cannot be decoded (" + error + ")");
        else
          add(ComparePictures(o.pictureMd5, lines));
      }
    }
    v.ok = v.problem.empty();
    results.push_back(std::move(v));
  }
  return results;
}

}  // namespace evidence
