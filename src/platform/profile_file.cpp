/*
 * Parses an INI profile into a list of lines that keeps each line's text as read, plus a list of
 * sections that point at their header lines; every line carries the index of the section it lies
 * under. Getters find a section by case-blind name, then scan the lines for a matching entry.
 * SetString edits a line's text in place or inserts new lines, and keeps the header indexes in
 * step. Save writes the lines back, changed only by those edits, through a temporary file and a
 * rename, unless Load marked the file as too large or unreadable.
 */
#include "platform/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <limits>

namespace orvane::platform {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string OneLine(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Creates every missing folder of `dir`, as `mkdir -p` does.
void MakeFolders(const std::string& dir) {
  // Each prefix that ends at a slash is created in turn, then the whole path; "/a/b" makes "/a"
  // and then "/a/b". Starting at 1 skips the root of an absolute path. Errors such as an existing
  // folder are ignored: a real failure shows up when the temporary file cannot be made.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') ::mkdir(dir.substr(0, i).c_str(), 0700);
  }
}

}  // namespace

void ProfileFile::Clear() {
  lines_.clear();
  sections_.clear();
  carriageReturns_ = false;
  blocked_ = SaveBlock::kSavable;
}

bool ProfileFile::Load(const std::string& path) {
  Clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a file that is not there may be made afresh; one we may not read may hold anything.
    if (errno != ENOENT && errno != ENOTDIR) blocked_ = SaveBlock::kUnreadable;
    return false;
  }
  struct stat st {};
  // A folder or device at the path counts as unreadable, so Save will not replace it.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    blocked_ = SaveBlock::kUnreadable;
    return false;
  }
  // One byte more than the reader takes tells a file of exactly the limit from a larger one.
  std::string text;
  text.resize(kMaxFileBytes + 1);
  size_t got = 0;
  bool failed = false;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  if (failed) {
    Clear();
    blocked_ = SaveBlock::kUnreadable;
    return false;
  }
  if (got > kMaxFileBytes) {
    // The line cut at the limit is not read either: its start could pass for a whole value.
    text.resize(kMaxFileBytes);
    // Cut back to just after the last line feed within the limit; if that feed is at byte 1000,
    // 1001 bytes remain, and with no feed at all nothing is parsed.
    const size_t lastFeed = text.rfind('\n');
    text.resize(lastFeed == std::string::npos ? 0 : lastFeed + 1);
  }
  Parse(text);
  // Parse begins with Clear, which resets blocked_, so the too-large mark has to be set after
  // parsing.
  if (got > kMaxFileBytes) blocked_ = SaveBlock::kTooLarge;
  return true;
}

void ProfileFile::Parse(std::string_view text) {
  Clear();
  int current = -1;
  bool first = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    Line line;
    line.text = std::string(text.substr(0, end));
    line.lineFeed = end != std::string_view::npos;
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The first line that ends in a line feed decides whether lines added later end in a carriage
    // return, so a CRLF file stays CRLF.
    if (first && line.lineFeed) {
      carriageReturns_ = !line.text.empty() && line.text.back() == '\r';
      first = false;
    }
    const std::string_view content = Trim(line.text);
    // Overlong lines, blank lines and comments stay kOther lines under the current section, so
    // they are written back unchanged.
    if (line.text.size() > kMaxLineBytes || content.empty() || content.front() == ';' || content.front() == '#') {
      line.section = current;
    } else if (content.front() == '[') {
      const size_t close = content.find(']');
      if (close == std::string_view::npos) {
        current = -1;  // what follows a broken header belongs to no section
      } else {
        // The name is the trimmed text between '[' and the first ']', and anything after ']' is
        // ignored, so "[ Video ] x" names "Video". The header index is this line's position, since
        // it is pushed next.
        sections_.push_back({std::string(Trim(content.substr(1, close - 1))), lines_.size()});
        current = static_cast<int>(sections_.size()) - 1;
        line.kind = Kind::kHeader;
      }
      line.section = current;
    } else {
      line.section = current;
      const size_t eq = content.find('=');
      // An entry needs an open section and a non-empty key; a key=value line before any header
      // stays kOther and is never found.
      if (current >= 0 && eq != std::string_view::npos && !Trim(content.substr(0, eq)).empty()) {
        line.kind = Kind::kEntry;
        line.key = std::string(Trim(content.substr(0, eq)));
        line.value = std::string(Trim(content.substr(eq + 1)));
      }
    }
    lines_.push_back(std::move(line));
  }
}

int ProfileFile::FindSection(std::string_view name) const {
  for (size_t i = 0; i < sections_.size(); ++i) {
    // With duplicate section names the first one wins, and entries under a later duplicate header
    // are never found, because Find matches on this index.
    if (SameName(sections_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

const ProfileFile::Line* ProfileFile::Find(std::string_view section, std::string_view key) const {
  const int s = FindSection(section);
  if (s < 0) return nullptr;
  for (const Line& l : lines_) {
    // Among duplicate keys in a section, the first in the file is the one read and set.
    if (l.kind == Kind::kEntry && l.section == s && SameName(l.key, key)) return &l;
  }
  return nullptr;
}

bool ProfileFile::Has(std::string_view section, std::string_view key) const { return Find(section, key) != nullptr; }

std::string ProfileFile::GetString(std::string_view section, std::string_view key, std::string_view fallback) const {
  const Line* e = Find(section, key);
  return e != nullptr ? e->value : std::string(fallback);
}

int32_t ProfileFile::GetInt(std::string_view section, std::string_view key, int32_t fallback) const {
  const Line* e = Find(section, key);
  if (e == nullptr) return fallback;
  std::string_view v = e->value;
  bool negative = false;
  if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
    negative = v.front() == '-';
    v.remove_prefix(1);
  }
  if (v.empty()) return fallback;
  int64_t value = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + (c - '0');
    // Stops once the magnitude passes 2147483648, one above the int32 maximum, which must still be
    // allowed for -2147483648; this also keeps long digit runs from overflowing.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return fallback;
  }
  if (negative) value = -value;
  // "+2147483648" gets through the loop but is refused here.
  if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) return fallback;
  return static_cast<int32_t>(value);
}

void ProfileFile::InsertLine(size_t at, Line line) {
  // The line before keeps its content; if it was the file's last and had no line feed, it
  // gets one so that the two stay apart.
  if (at > 0 && !lines_[at - 1].lineFeed) lines_[at - 1].lineFeed = true;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  for (Section& s : sections_) {
    // Every header at or after the insertion point has moved down one line.
    if (s.header >= at) ++s.header;
  }
}

void ProfileFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string text = OneLine(value);
  // The value as it will read back: the reader trims it.
  const std::string stored(Trim(text));
  const std::string cr = carriageReturns_ ? "\r" : "";
  int s = FindSection(section);
  if (s < 0) {
    Line header;
    header.text = "[" + OneLine(section) + "]" + cr;
    header.kind = Kind::kHeader;
    header.section = static_cast<int>(sections_.size());
    InsertLine(lines_.size(), std::move(header));
    sections_.push_back({OneLine(section), lines_.size() - 1});
    s = static_cast<int>(sections_.size()) - 1;
  }
  // In a section with no entries yet, a new key goes right after the header.
  size_t after = sections_[static_cast<size_t>(s)].header + 1;
  for (size_t i = 0; i < lines_.size(); ++i) {
    Line& l = lines_[i];
    if (l.kind != Kind::kEntry || l.section != s) continue;
    if (SameName(l.key, key)) {
      if (l.value == stored) return;  // the line stays as it was written
      // The key keeps its spelling and the line its carriage return.
      const bool hadCr = !l.text.empty() && l.text.back() == '\r';
      // The text up to the first '=' is kept, so "Width = 640" set to 800 becomes "Width =800";
      // the value is written untrimmed, while the stored copy is trimmed.
      l.text = l.text.substr(0, l.text.find('=') + 1) + text + (hadCr ? "\r" : "");
      l.value = stored;
      return;
    }
    // Tracks the position just past the last entry of this section seen so far.
    after = i + 1;
  }
  Line entry;
  entry.text = OneLine(key) + "=" + text + cr;
  entry.kind = Kind::kEntry;
  entry.section = s;
  entry.key = std::string(Trim(OneLine(key)));
  entry.value = stored;
  InsertLine(after, std::move(entry));
}

void ProfileFile::SetInt(std::string_view section, std::string_view key, int64_t value) {
  SetString(section, key, std::to_string(value));
}

std::string ProfileFile::Serialise() const {
  std::string out;
  for (const Line& l : lines_) {
    out += l.text;
    // A last line read without a line feed is written without one, so an unchanged profile saves
    // byte for byte.
    if (l.lineFeed) out += '\n';
  }
  return out;
}

bool ProfileFile::Save(const std::string& where) const {
  if (blocked_ != SaveBlock::kSavable) return false;
  // A settings file that is a link (kept with the user's other dotfiles) stays one: the file it
  // points to is replaced, not the link.
  std::string path = where;
  // realpath fails when the file does not exist yet; the given path is then used as it stands.
  if (char* real = ::realpath(where.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  const size_t slash = path.rfind('/');
  // A slash at position 0 means the file lies directly under the root, which needs no folders.
  if (slash != std::string::npos && slash > 0) MakeFolders(path.substr(0, slash));
  std::string temp = path + ".XXXXXX";
  // mkstemp replaces the six X's with a unique name and creates the file. It sits in the target's
  // folder, so the rename stays on one file system and replaces the target in one step.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // fsync runs before the rename, so the new contents reach the disk before they take the old
  // file's name.
  const bool written = WriteAll(fd, Serialise()) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  // On any failure the temporary file is removed and the target keeps its old contents.
  if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace orvane::platform
