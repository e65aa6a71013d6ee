// Surveys kept between openings: a survey of a large disk takes minutes, and the source has not
// changed when its path, size and modification time are the same. One file per source in a
// folder the caller chooses (the viewer's is under $XDG_CACHE_HOME).
#pragma once

#include <string>

#include "evidence/survey.h"

namespace evidence {

// What a kept survey must match besides the source's path, size and modification time.
struct SurveyCacheKey {
  std::string path;
  bool disk = false;
  int format = 5;
  uint32_t gapSeconds = kDefaultSurveyGap;
};

// The kept survey of `key` when the source is unchanged since; false otherwise (none kept, a
// different source at that path, or an unreadable file).
bool LoadCachedSurvey(const std::string& folder, const SurveyCacheKey& key, SurveyResult* out);
// Keeps `result`, surveyed from `key`'s source; creates the folder. False with the reason.
bool StoreCachedSurvey(const std::string& folder, const SurveyCacheKey& key, const SurveyResult& result,
                       std::string* error);

}  // namespace evidence
