// Names and paths of the files the viewer makes on its own: still pictures and local
// recordings, named after the local time and put into the user's folder.
#pragma once

#include <ctime>
#include <string>

namespace orvane::ui {

// A folder ending in "/" gets the name appended; a folder shorter than two characters gives
// the bare name (relative to the current folder); any other folder gets "/" and the name.
std::string JoinFolderAndName(const std::string& folder, const std::string& name);

// "YYYYMMDD-HHMMSS.QRF".
std::string LocalRecordingName(const std::tm& localTime);
// "YYYYMMDD-HHMMSS.bmp": the year with all its digits, the other fields with two.
std::string StillCaptureName(const std::tm& localTime);

// Creates `folder` itself (one level, its parent must exist). The outcome is not reported:
// the file written into it reports its own failure.
void CreateFolderOneLevel(const std::string& folder);

// The local time now.
std::tm LocalTimeNow();

}  // namespace orvane::ui
