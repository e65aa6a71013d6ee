// An INI profile: named sections of named values, read and written as the classic private
// profile functions do. Section and key names compare without regard to letter case; values
// are texts, and integers are stored as decimal text. A key that is missing, or whose value is
// not a decimal number, reads as the caller's default.
//
// The file is outside input (a user may edit it, a crash may have left anything in it): the
// reader takes at most kMaxFileBytes, skips lines longer than kMaxLineBytes and anything that
// is neither a section header nor a key=value line, and never fails on junk. Saving replaces
// the file atomically (a temporary file in the same folder, then a rename), so an interrupted
// save leaves the old file whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {

class ProfileFile {
 public:
  static constexpr size_t kMaxFileBytes = 1 << 20;
  static constexpr size_t kMaxLineBytes = 4096;

  // Reads `path`. A missing or unreadable file gives an empty profile and false.
  bool Load(const std::string& path);
  // Parses profile text; what cannot be read is skipped.
  void Parse(std::string_view text);
  void Clear() { sections_.clear(); }

  std::string GetString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // Optional sign and decimal digits that fit in 32 bits; anything else gives `fallback`.
  int32_t GetInt(std::string_view section, std::string_view key, int32_t fallback) const;
  bool Has(std::string_view section, std::string_view key) const;

  // Sets a value, keeping the key's place when it exists and appending it otherwise. Line
  // breaks in names and values would split the entry on the next read: they become spaces.
  void SetString(std::string_view section, std::string_view key, std::string_view value);
  void SetInt(std::string_view section, std::string_view key, int64_t value);

  std::string Serialise() const;
  // Writes the profile to `path` atomically, creating the folder it lies in when missing.
  bool Save(const std::string& path) const;

 private:
  struct Entry {
    std::string key, value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  const Section* FindSection(std::string_view name) const;
  const Entry* Find(std::string_view section, std::string_view key) const;

  std::vector<Section> sections_;
};

}  // namespace orvane::platform
