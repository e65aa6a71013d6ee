// A survey written out: the TAB-separated facts `qrf survey` prints (and reads back, for the
// viewer's cache), a JSON object, and a self-contained HTML report with a timeline.
#pragma once

#include <cstdint>
#include <string>

#include "evidence/survey.h"

namespace evidence {

// A block time as frame times are shown: "YYYY-MM-DD HH:MM:SS" in local standard time.
std::string SurveyTimeText(uint32_t blockTime);

// One fact a line, TAB-separated:
//   source PATH BYTES / sha256 HEX / md5 HEX / blocks GOOD BAD EMPTY / bad OFFSET COUNT ... /
//   empty OFFSET COUNT ... / oldest OFFSET / span FIRST LAST / segment CHANNEL START END PICTURES ...
// Without a good block, oldest and span show "-".
std::string SurveyTsv(const SurveyResult& r);
// Reads what SurveyTsv wrote; false for anything else.
bool ParseSurveyTsv(const std::string& text, SurveyResult* out);

// Who made the report and when, for JSON and HTML.
struct SurveyProvenance {
  std::string toolVersion;
  std::string commandLine;
  std::string startedUtc, finishedUtc;  // "YYYY-MM-DDTHH:MM:SSZ"
  uint32_t gapSeconds = kDefaultSurveyGap;
};

// "YYYY-MM-DDTHH:MM:SSZ" for a moment of the system clock (seconds since the epoch).
std::string UtcText(int64_t unixSeconds);

std::string SurveyJson(const SurveyResult& r, const SurveyProvenance& p);
std::string SurveyHtml(const SurveyResult& r, const SurveyProvenance& p);

// Writes `text` to `path` whole: to a temporary name beside it, renamed when complete, so a
// failure leaves no partial report. False with the reason in `error`.
bool WriteReportFile(const std::string& path, const std::string& text, std::string* error);

}  // namespace evidence
