#include "evidence/survey_cache.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "evidence/digest.h"
#include "evidence/survey_report.h"

namespace evidence {
namespace {

// The file that holds the survey of `path`: named by a digest of the path, so any path fits.
std::string CacheFile(const std::string& folder, const std::string& path) {
  Digest d(DigestKind::kSha256);
  d.Update(path.data(), path.size());
  return (std::filesystem::path(folder) / (d.FinishHex().substr(0, 32) + ".survey")).string();
}

// The first line of a kept survey: what it was made from. A source that changed since differs
// in its size or its modification time.
bool KeyLine(const SurveyCacheKey& key, std::string* line) {
  struct stat st {};
  if (::stat(key.path.c_str(), &st) != 0) return false;
  const long long mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  *line = "kept\t" + std::to_string(static_cast<unsigned long long>(st.st_size)) + "\t" + std::to_string(mtime) + "\t" +
          std::to_string(key.disk ? 1 : 0) + "\t" + std::to_string(key.format) + "\t" + std::to_string(key.gapSeconds);
  return true;
}

}  // namespace

bool LoadCachedSurvey(const std::string& folder, const SurveyCacheKey& key, SurveyResult* out) {
  std::string want;
  if (!KeyLine(key, &want)) return false;
  std::ifstream in(CacheFile(folder, key.path), std::ios::binary);
  if (!in) return false;
  std::string first;
  if (!std::getline(in, first) || first != want) return false;
  std::stringstream rest;
  rest << in.rdbuf();
  SurveyResult r;
  if (!ParseSurveyTsv(rest.str(), &r) || r.path != key.path) return false;
  *out = std::move(r);
  return true;
}

bool StoreCachedSurvey(const std::string& folder, const SurveyCacheKey& key, const SurveyResult& result,
                       std::string* error) {
  std::string line;
  if (!KeyLine(key, &line)) {
    *error = std::strerror(errno);
    return false;
  }
  // A source that grew or shrank while it was surveyed is not kept under its new key.
  if (line.find("\t" + std::to_string(result.bytes) + "\t") != 4) {
    *error = "the source changed while it was surveyed";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    *error = ec.message();
    return false;
  }
  std::string text = line + "\n" + SurveyTsv(result);
  for (size_t i = 0; i < result.badRuns.size(); ++i)
    if (result.badRuns[i].timed)
      text += "bad-time\t" + std::to_string(i) + "\t" + SurveyTimeText(result.badRuns[i].timeBefore) + "\n";
  return WriteReportFile(CacheFile(folder, key.path), text, error);
}

}  // namespace evidence
