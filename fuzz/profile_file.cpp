// The settings file as a user or a crash may have left it: any bytes through the profile
// reader, the values looked up, a value set, and the text written back read again.
//
// Whatever the file held, a value set under plain names is found again after writing and
// reading, and text written from what was read reads back to itself (the first reading may
// tidy, as trimming the blanks around a value does; a second must change nothing).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using orvane::platform::ProfileFile;
  if (size > ProfileFile::kMaxFileBytes) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  ProfileFile profile;
  profile.Parse(text);
  // Names and values the viewer asks for, and the first bytes of the input as names.
  const std::string_view name = text.substr(0, std::min<size_t>(size, 8));
  for (const std::string_view section : {std::string_view("Settings"), name})
    for (const std::string_view key : {std::string_view("Port"), std::string_view("IP"), name}) {
      profile.GetString(section, key, "-");
      profile.GetInt(section, key, -1);
      profile.Has(section, key);
    }

  // A value set under plain names survives writing and reading, whatever its bytes.
  profile.SetString("Fuzz", "Value", text.substr(0, std::min<size_t>(size, 64)));
  profile.SetInt("Fuzz", "Number", static_cast<int64_t>(size) - 1000);
  const std::string written = profile.Serialise();
  ProfileFile again;
  again.Parse(written);
  if (!again.Has("Fuzz", "Value") || again.GetInt("Fuzz", "Number", 0) != static_cast<int32_t>(size) - 1000)
    std::abort();
  const std::string tidy = again.Serialise();
  ProfileFile third;
  third.Parse(tidy);
  if (third.Serialise() != tidy) std::abort();
  return 0;
}
