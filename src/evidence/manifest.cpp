/*
 * Writes an export manifest as indented JSON text and reads one back through a small
 * recursive-descent parser that builds a tree of Value nodes. ManifestToJson prints every field in
 * a fixed order; ManifestFromJson parses the whole text, checks the schema number, then copies
 * typed members out of the tree. ReadManifest loads a file and puts its path in front of any
 * error. Strings are handled as bytes, so whatever Quote writes comes back unchanged through
 * ParseString, including control bytes and bytes above 0x7F.
 */
#include "evidence/manifest.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace evidence {

namespace {

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          char u[8];
          std::snprintf(u, sizeof u, "\\u%04x", c);
          out += u;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// A parsed JSON value: just what a manifest needs.
struct Value {
  // Only the member that matches type is meaningful; a null leaves all of them at their defaults.
  enum Type { kNull, kBool, kNumber, kString, kArray, kObject } type = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Value> items;
  std::map<std::string, Value> members;
};

class Parser {
 public:
  explicit Parser(const std::string& s) : s_(s) {}

  // Succeeds only when a single value fills the whole text, apart from whitespace around it, so
  // any bytes after the value fail too. The error reports pos_, the byte where parsing stopped.
  bool Parse(Value* v, std::string* error) {
    if (!ParseValue(v, 0) || (Skip(), pos_ != s_.size())) {
      *error = "not valid JSON near byte " + std::to_string(pos_);
      return false;
    }
    return true;
  }

 private:
  void Skip() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
      ++pos_;
  }
  bool Literal(const char* word) {
    const std::string w = word;
    if (s_.compare(pos_, w.size(), w) != 0) return false;
    pos_ += w.size();
    return true;
  }
  // Parses one value at pos_ into v, recursing for members and items. depth counts nesting, so
  // text nested more than 32 levels deep fails instead of exhausting the stack.
  bool ParseValue(Value* v, int depth) {
    if (depth > 32) return false;
    Skip();
    if (pos_ >= s_.size()) return false;
    const char c = s_[pos_];
    if (c == '{') {
      v->type = Value::kObject;
      ++pos_;
      Skip();
      // An empty object closes at once. Otherwise each round needs a string key, a colon and a
      // value, then a comma to go on or a closing brace to end.
      if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
      for (;;) {
        Skip();
        std::string key;
        if (!ParseString(&key)) return false;
        Skip();
        if (pos_ >= s_.size() || s_[pos_++] != ':') return false;
        if (!ParseValue(&v->members[key], depth + 1)) return false;
        Skip();
        if (pos_ >= s_.size()) return false;
        if (s_[pos_] == ',') {
          ++pos_;
          continue;
        }
        // Any byte other than a comma or the closing brace fails here. A comma just before the
        // brace also fails, because the next round needs a key.
        return s_[pos_++] == '}';
      }
    }
    if (c == '[') {
      v->type = Value::kArray;
      ++pos_;
      Skip();
      if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
      for (;;) {
        v->items.emplace_back();
        if (!ParseValue(&v->items.back(), depth + 1)) return false;
        Skip();
        if (pos_ >= s_.size()) return false;
        if (s_[pos_] == ',') {
          ++pos_;
          continue;
        }
        return s_[pos_++] == ']';
      }
    }
    if (c == '"') {
      v->type = Value::kString;
      return ParseString(&v->text);
    }
    // Each line returns its last comma operand, true. false only needs to set the type because
    // boolean defaults to false, and null needs nothing because type starts as kNull.
    if (Literal("true")) return v->type = Value::kBool, v->boolean = true, true;
    if (Literal("false")) return v->type = Value::kBool, true;
    if (Literal("null")) return true;
    // A number is the longest run of digits, signs, points and exponent letters. std::stod
    // converts it, and any exception it throws (nothing convertible, or out of range) fails the
    // parse.
    const size_t start = pos_;
    while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '-' ||
                                s_[pos_] == '+' || s_[pos_] == '.' || s_[pos_] == 'e' || s_[pos_] == 'E'))
      ++pos_;
    if (pos_ == start) return false;
    v->type = Value::kNumber;
    try {
      v->number = std::stod(s_.substr(start, pos_ - start));
    } catch (...) {
      return false;
    }
    return true;
  }
  // Reads a quoted string at pos_ and appends the decoded bytes to out. It returns false on a
  // missing opening quote, an unknown escape, or text that ends before the closing quote.
  bool ParseString(std::string* out) {
    if (pos_ >= s_.size() || s_[pos_] != '"') return false;
    ++pos_;
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (pos_ >= s_.size()) return false;
      const char e = s_[pos_++];
      switch (e) {
        case 'n':
          *out += '\n';
          break;
        case 't':
          *out += '\t';
          break;
        case 'r':
          *out += '\r';
          break;
        case 'b':
          *out += '\b';
          break;
        case 'f':
          *out += '\f';
          break;
        case '/':
          *out += '/';
          break;
        case '\\':
          *out += '\\';
          break;
        case '"':
          *out += '"';
          break;
        case 'u': {
          if (pos_ + 4 > s_.size()) return false;
          unsigned code = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = s_[pos_++];
            code <<= 4;
            if (h >= '0' && h <= '9')
              code |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
              code |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
              code |= static_cast<unsigned>(h - 'A' + 10);
            else
              return false;
          }
          // Paths are bytes: code points above 0xFF never come from our writer.
          if (code > 0xFF) return false;
          *out += static_cast<char>(code);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  const std::string& s_;
  size_t pos_ = 0;
};

// Returns the member only when it has the wanted type, so a member of another type reads as
// absent.
const Value* Member(const Value& object, const std::string& key, Value::Type type) {
  auto it = object.members.find(key);
  if (it == object.members.end() || it->second.type != type) return nullptr;
  return &it->second;
}

}  // namespace

// Fields go out in a fixed order, indented two spaces per level. Each array item after the first
// is preceded by a comma and a newline, so no trailing comma appears.
std::string ManifestToJson(const Manifest& m) {
  std::ostringstream j;
  j << "{\n";
  j << "  \"schema\": " << m.schema << ",\n";
  j << "  \"tool\": " << Quote(m.tool) << ",\n";
  j << "  \"version\": " << Quote(m.version) << ",\n";
  j << "  \"command_line\": " << Quote(m.commandLine) << ",\n";
  j << "  \"created\": " << Quote(m.created) << ",\n";
  j << "  \"source\": {\"path\": " << Quote(m.sourcePath) << ", \"size\": " << m.sourceSize << "},\n";
  j << "  \"span\": {\"from\": " << Quote(m.from) << ", \"to\": " << Quote(m.to) << "},\n";
  j << "  \"outputs\": [";
  for (size_t i = 0; i < m.outputs.size(); ++i) {
    const ManifestOutput& o = m.outputs[i];
    j << (i == 0 ? "\n" : ",\n") << "    {\n";
    j << "      \"path\": " << Quote(o.path) << ",\n";
    j << "      \"kind\": " << Quote(o.kind) << ",\n";
    j << "      \"channels\": [";
    for (size_t c = 0; c < o.channels.size(); ++c) j << (c == 0 ? "" : ", ") << o.channels[c];
    j << "],\n";
    j << "      \"size\": " << o.size << ",\n";
    j << "      \"sha256\": " << Quote(o.sha256) << ",\n";
    j << "      \"first_time\": " << Quote(o.firstTime) << ",\n";
    j << "      \"last_time\": " << Quote(o.lastTime) << ",\n";
    j << "      \"pictures\": " << o.pictures << ",\n";
    j << "      \"frames\": " << o.frames << ",\n";
    j << "      \"rate\": " << o.rate << ",\n";
    j << "      \"picture_md5\": [";
    for (size_t p = 0; p < o.pictureMd5.size(); ++p)
      j << (p == 0 ? "\n        " : ",\n        ") << Quote(o.pictureMd5[p]);
    // An empty list closes on the same line as []. A list of, say, two lines ends with its bracket
    // on a line of its own.
    j << (o.pictureMd5.empty() ? "]\n" : "\n      ]\n");
    j << "    }";
  }
  j << (m.outputs.empty() ? "]\n" : "\n  ]\n");
  j << "}\n";
  return j.str();
}

// The schema is checked before *m is reset, so a missing or different schema leaves *m untouched.
// A later failure among the outputs leaves it partly filled.
bool ManifestFromJson(const std::string& json, Manifest* m, std::string* error) {
  Value root;
  if (!Parser(json).Parse(&root, error)) return false;
  if (root.type != Value::kObject) return *error = "not a manifest (no JSON object)", false;
  const Value* schema = Member(root, "schema", Value::kNumber);
  if (schema == nullptr) return *error = "not a manifest (no \"schema\")", false;
  // This compares the parsed double exactly with kManifestSchema, so 1 and 1.0 both pass.
  if (schema->number != kManifestSchema)
    return *error = "manifest schema " + std::to_string(static_cast<long long>(schema->number)) +
                    " is not one this version reads",
           false;
  *m = Manifest{};
  // The top-level strings and the source and span objects are optional. Absent or mistyped members
  // keep Manifest's defaults, such as tool "qrf".
  if (const Value* v = Member(root, "tool", Value::kString)) m->tool = v->text;
  if (const Value* v = Member(root, "version", Value::kString)) m->version = v->text;
  if (const Value* v = Member(root, "command_line", Value::kString)) m->commandLine = v->text;
  if (const Value* v = Member(root, "created", Value::kString)) m->created = v->text;
  if (const Value* src = Member(root, "source", Value::kObject)) {
    if (const Value* v = Member(*src, "path", Value::kString)) m->sourcePath = v->text;
    if (const Value* v = Member(*src, "size", Value::kNumber))
      m->sourceSize = static_cast<uint64_t>(v->number);
  }
  if (const Value* span = Member(root, "span", Value::kObject)) {
    if (const Value* v = Member(*span, "from", Value::kString)) m->from = v->text;
    if (const Value* v = Member(*span, "to", Value::kString)) m->to = v->text;
  }
  // outputs is required, though it may be empty. Each item must be an object with a non-empty
  // path, a sha256 string and a numeric size, or the whole read fails.
  const Value* outputs = Member(root, "outputs", Value::kArray);
  if (outputs == nullptr) return *error = "not a manifest (no \"outputs\")", false;
  for (const Value& item : outputs->items) {
    if (item.type != Value::kObject) return *error = "an output of the manifest is not an object", false;
    ManifestOutput o;
    const Value* path = Member(item, "path", Value::kString);
    const Value* sha = Member(item, "sha256", Value::kString);
    const Value* size = Member(item, "size", Value::kNumber);
    if (path == nullptr || sha == nullptr || size == nullptr || path->text.empty())
      return *error = "an output of the manifest lacks its path, size or sha256", false;
    o.path = path->text;
    o.sha256 = sha->text;
    o.size = static_cast<uint64_t>(size->number);
    if (const Value* v = Member(item, "kind", Value::kString)) o.kind = v->text;
    // Non-numeric channels and non-string picture lines are skipped, so these lists can come back
    // shorter than they were written.
    if (const Value* v = Member(item, "channels", Value::kArray))
      for (const Value& c : v->items)
        if (c.type == Value::kNumber) o.channels.push_back(static_cast<int>(c.number));
    if (const Value* v = Member(item, "first_time", Value::kString)) o.firstTime = v->text;
    if (const Value* v = Member(item, "last_time", Value::kString)) o.lastTime = v->text;
    if (const Value* v = Member(item, "pictures", Value::kNumber))
      o.pictures = static_cast<uint64_t>(v->number);
    if (const Value* v = Member(item, "frames", Value::kNumber)) o.frames = static_cast<uint64_t>(v->number);
    if (const Value* v = Member(item, "rate", Value::kNumber)) o.rate = static_cast<int>(v->number);
    if (const Value* v = Member(item, "picture_md5", Value::kArray))
      for (const Value& line : v->items)
        if (line.type == Value::kString) o.pictureMd5.push_back(line.text);
    m->outputs.push_back(std::move(o));
  }
  return true;
}

bool ReadManifest(const std::string& path, Manifest* manifest, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return *error = path + ": cannot be read", false;
  std::ostringstream ss;
  ss << in.rdbuf();
  // A manifest of a long export of many channels is a few megabytes; anything far beyond is not one.
  if (ss.str().size() > (512u << 20)) return *error = path + ": too large to be a manifest", false;
  // The parser's reason is kept with the path in front, for example "m.json: not valid JSON near
  // byte 17".
  if (!ManifestFromJson(ss.str(), manifest, error)) return *error = path + ": " + *error, false;
  return true;
}

}  // namespace evidence
