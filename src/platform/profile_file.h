// An INI profile: named sections of named values, read and written as the classic private
// profile functions do. Section and key names compare without regard to letter case; values
// are texts, and integers are stored as decimal text. A key that is missing, or whose value is
// not a decimal number, reads as the caller's default.
//
// The file is outside input (a user may edit it, a crash may have left anything in it): the
// reader takes at most kMaxFileBytes, skips lines longer than kMaxLineBytes and anything that
// is neither a section header nor a key=value line, and never fails on junk.
//
// The file is shared with whatever else the user keeps in it, so the profile holds every line
// as it was read: saving writes back byte for byte each line that no Set changed (comments,
// other sections, lines too long to read, keys before the first section), rewrites only the
// lines of values that changed, and adds new keys after the last entry of their section. A
// file larger than the reader takes, or one that exists but cannot be read, is never rewritten:
// what lies beyond would be lost. Saving replaces the file atomically (a temporary file in the
// same folder, then a rename), so an interrupted save leaves the old file whole.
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
  // Parses profile text; what cannot be read is skipped (and kept for the next save).
  void Parse(std::string_view text);
  void Clear();

  // Why Save would refuse to replace the file last loaded, or kSavable.
  enum class SaveBlock { kSavable, kTooLarge, kUnreadable };
  SaveBlock Blocked() const { return blocked_; }

  std::string GetString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // Optional sign and decimal digits that fit in 32 bits; anything else gives `fallback`.
  int32_t GetInt(std::string_view section, std::string_view key, int32_t fallback) const;
  bool Has(std::string_view section, std::string_view key) const;

  // Sets a value, keeping the key's place when it exists and adding it after the last entry of
  // its section otherwise. Setting the text a key already holds leaves its line untouched. Line
  // breaks in names and values would split the entry on the next read: they become spaces.
  void SetString(std::string_view section, std::string_view key, std::string_view value);
  void SetInt(std::string_view section, std::string_view key, int64_t value);

  std::string Serialise() const;
  // Writes the profile to `path` atomically, creating the folder it lies in when missing.
  // False, with the file untouched, also when Blocked() says the loaded file must be kept.
  bool Save(const std::string& path) const;

 private:
  enum class Kind { kOther, kHeader, kEntry };
  struct Line {
    std::string text;  // as read, without its line feed (a carriage return stays)
    bool lineFeed = true;
    Kind kind = Kind::kOther;
    int section = -1;  // the header this line lies under (its index in sections_)
    std::string key, value;  // of an entry, trimmed
  };
  struct Section {
    std::string name;
    size_t header = 0;  // line index of the header
  };
  int FindSection(std::string_view name) const;
  const Line* Find(std::string_view section, std::string_view key) const;
  // Inserts a line at `at`, shifting the header indexes behind it.
  void InsertLine(size_t at, Line line);

  std::vector<Line> lines_;
  std::vector<Section> sections_;
  // Lines the program adds end as the file's own lines do.
  bool carriageReturns_ = false;
  SaveBlock blocked_ = SaveBlock::kSavable;
};

}  // namespace orvane::platform
