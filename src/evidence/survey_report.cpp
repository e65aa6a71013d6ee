/*
 * Turns a SurveyResult into text in three forms and reads one of them back. SurveyTsv writes one
 * fact per line and ParseSurveyTsv accepts exactly that layout, so the TSV is both what is printed
 * and what a kept survey is reloaded from. The JSON and HTML writers add a SurveyProvenance and
 * are output only. Block times go out through SurveyTimeText and come back in through ParseTime,
 * and free text is escaped by JsonString or Html only in its own format. WriteReportFile puts any
 * of these texts on disk through a temporary file and a rename.
 */
#include "evidence/survey_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>
#include <vector>

#include "stream/frame_time.h"
#include "stream/time_seek.h"

namespace evidence {

using namespace orvane;

// The block time is first split into calendar fields by BlockTimeToFrameTime. The zero-padded
// fields give the same text that ParseSurveyTsv later hands to ParseTime.
std::string SurveyTimeText(uint32_t blockTime) {
  stream::FrameTime t;
  stream::BlockTimeToFrameTime(blockTime, &t);
  char s[40];
  std::snprintf(s, sizeof s, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return s;
}

// Unlike SurveyTimeText, this takes seconds of the system clock and formats them in UTC. gmtime_r
// fills the local tm rather than a shared static buffer.
std::string UtcText(int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  struct tm tm {};
  gmtime_r(&t, &tm);
  char s[40];
  std::strftime(s, sizeof s, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return s;
}

namespace {

std::string U64(uint64_t v) { return std::to_string(v); }

// Splits on every TAB and keeps empty fields, so the result always has at least one element: ""
// gives {""}, "a\t\tb" gives {"a", "", "b"}, and a trailing TAB adds a final empty field.
// ParseSurveyTsv relies on this when it reads f[0] of every line, blank ones included.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return f;
    start = tab + 1;
  }
}

// Accepts only plain decimal digits, at most 20 of them, with no sign or spaces; leading zeros are
// allowed. The check before each step refuses anything above UINT64_MAX. For
// "18446744073709551616", at the last digit x is 1844674407370955161 and (UINT64_MAX - 6) / 10 is
// 1844674407370955160, so it fails, while a final 5 passes. On failure *v keeps its old value.
bool ParseU64(const std::string& s, uint64_t* v) {
  if (s.empty() || s.size() > 20) return false;
  uint64_t x = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (x > (UINT64_MAX - d) / 10) return false;
    x = x * 10 + d;
  }
  *v = x;
  return true;
}

// A TSV time goes through the frame-time parser and is turned back into a block time, the reverse
// direction of SurveyTimeText.
bool ParseTime(const std::string& s, uint32_t* t) {
  stream::FrameTime ft;
  if (!stream::ParseFrameTime(s, &ft)) return false;
  *t = stream::FrameTimeToBlockTime(ft);
  return true;
}

std::string JsonString(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': o += "\\\""; break;
      case '\\': o += "\\\\"; break;
      case '\n': o += "\\n"; break;
      case '\r': o += "\\r"; break;
      case '\t': o += "\\t"; break;
      default:
        if (c < 0x20) {
          char e[8];
          std::snprintf(e, sizeof e, "\\u%04x", c);
          o += e;
        } else {
          o += static_cast<char>(c);  // UTF-8 passes through; a path's bytes are what they are
        }
    }
  }
  return o + "\"";
}

// Escapes the five characters that matter in HTML text and in double- or single-quoted attributes;
// every other byte passes through.
std::string Html(const std::string& s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      case '\'': o += "&#39;"; break;
      default: o += c;
    }
  }
  return o;
}

}  // namespace

// Each record is a keyword and its fields joined by TABs, one per line, in a fixed order. The six
// single facts are always written, with "-" when there is no oldest block or no span, and the bad,
// empty and segment lines repeat once per list entry. The path is written raw. A BlockRun's timed
// and timeBefore are not written here; StoreCachedSurvey appends them as bad-time lines after this
// text.
std::string SurveyTsv(const SurveyResult& r) {
  std::string o;
  o += "source\t" + r.path + "\t" + U64(r.bytes) + "\n";
  o += "sha256\t" + r.sha256 + "\n";
  o += "md5\t" + r.md5 + "\n";
  o += "blocks\t" + U64(r.goodBlocks) + "\t" + U64(r.badBlocks) + "\t" + U64(r.emptyBlocks) + "\n";
  for (const auto& b : r.badRuns) o += "bad\t" + U64(b.offset) + "\t" + U64(b.count) + "\n";
  for (const auto& e : r.emptyRuns) o += "empty\t" + U64(e.offset) + "\t" + U64(e.count) + "\n";
  o += "oldest\t" + (r.haveOldest ? U64(r.oldest) : std::string("-")) + "\n";
  o += "span\t" + (r.haveSpan ? SurveyTimeText(r.firstTime) + "\t" + SurveyTimeText(r.lastTime) : std::string("-\t-")) + "\n";
  for (const auto& s : r.segments)
    o += "segment\t" + std::to_string(s.channel) + "\t" + SurveyTimeText(s.start) + "\t" + SurveyTimeText(s.end) + "\t" +
         U64(s.pictures) + "\n";
  return o;
}

// Parses into a local result and moves it to *out only at the end, so on any failure *out is
// untouched. Line order does not matter, except that a bad-time line must follow the bad line it
// indexes. A repeated single fact overwrites the earlier one and blank lines are skipped. Any
// other line, or a known keyword with the wrong number of fields, fails the whole parse.
bool ParseSurveyTsv(const std::string& text, SurveyResult* out) {
  SurveyResult r;
  std::istringstream in(text);
  std::string line;
  // One bit for each required fact, in the order listed: 1, 2, 4, 8, 16 and 32, which together
  // make 63.
  int seen = 0;  // source, sha256, md5, blocks, oldest, span
  while (std::getline(in, line)) {
    const auto f = SplitTabs(line);
    const std::string& k = f[0];
    if (k == "source" && f.size() >= 3) {
      // A path may hold a TAB; the size is the last field.
      if (!ParseU64(f.back(), &r.bytes)) return false;
      // The path is everything between "source\t" (7 characters) and the TAB before the size. For
      // "source\ta\tb\t42" the line has 14 characters and the size has 2, so the length is 14 - 7
      // - 2 - 1 = 4 and the path is "a\tb". An empty path gives length 0.
      r.path = line.substr(7, line.size() - 7 - f.back().size() - 1);
      seen |= 1;
    } else if (k == "sha256" && f.size() == 2) {
      r.sha256 = f[1];
      seen |= 2;
    } else if (k == "md5" && f.size() == 2) {
      r.md5 = f[1];
      seen |= 4;
    } else if (k == "blocks" && f.size() == 4) {
      if (!ParseU64(f[1], &r.goodBlocks) || !ParseU64(f[2], &r.badBlocks) || !ParseU64(f[3], &r.emptyBlocks)) return false;
      seen |= 8;
    } else if ((k == "bad" || k == "empty") && f.size() == 3) {
      BlockRun b;
      if (!ParseU64(f[1], &b.offset) || !ParseU64(f[2], &b.count)) return false;
      (k == "bad" ? r.badRuns : r.emptyRuns).push_back(b);
    } else if (k == "oldest" && f.size() == 2) {
      // Any value other than "-" must parse as a number; "-" leaves oldest at 0 with haveOldest
      // false.
      r.haveOldest = f[1] != "-";
      if (r.haveOldest && !ParseU64(f[1], &r.oldest)) return false;
      seen |= 16;
    } else if (k == "span" && f.size() == 3) {
      // Only the first field is tested for "-"; when it is not "-", both times must parse.
      r.haveSpan = f[1] != "-";
      if (r.haveSpan && (!ParseTime(f[1], &r.firstTime) || !ParseTime(f[2], &r.lastTime))) return false;
      seen |= 32;
    } else if (k == "segment" && f.size() == 5) {
      SurveySegment s;
      uint64_t channel = 0;
      // The channel is read as 64 bits and checked against kSurveyChannels before the narrowing
      // cast, so 16 or a huge number fails instead of wrapping.
      if (!ParseU64(f[1], &channel) || channel >= kSurveyChannels || !ParseTime(f[2], &s.start) ||
          !ParseTime(f[3], &s.end) || !ParseU64(f[4], &s.pictures))
        return false;
      s.channel = static_cast<int>(channel);
      r.segments.push_back(s);
    } else if (k == "bad-time" && f.size() == 3) {
      // Kept by the viewer's cache beside the printed facts: where a bad run sits in time.
      uint64_t index = 0;
      uint32_t t = 0;
      // The index is checked against the bad runs read so far, so this line must come after its
      // bad line. With 3 bad lines above it, indexes 0 to 2 are accepted and 3 fails.
      if (!ParseU64(f[1], &index) || index >= r.badRuns.size() || !ParseTime(f[2], &t)) return false;
      r.badRuns[index].timed = true;
      r.badRuns[index].timeBefore = t;
    } else if (!line.empty()) {
      return false;
    }
  }
  // A text missing any of the six single facts is refused, even if every line parsed.
  if (seen != 63) return false;
  *out = std::move(r);
  return true;
}

// Builds a fixed layout by string appends. Every member ends in ",\n" except segments, the last
// one, whose array is written "[]" when empty and otherwise with one object per indented line.
// Numbers are printed bare, text goes through JsonString, and a missing oldest block or span
// becomes null.
std::string SurveyJson(const SurveyResult& r, const SurveyProvenance& p) {
  std::string o = "{\n";
  o += "  \"schema\": 1,\n";
  o += "  \"tool\": " + JsonString("qrf") + ",\n";
  o += "  \"version\": " + JsonString(p.toolVersion) + ",\n";
  o += "  \"command_line\": " + JsonString(p.commandLine) + ",\n";
  o += "  \"started\": " + JsonString(p.startedUtc) + ",\n";
  o += "  \"finished\": " + JsonString(p.finishedUtc) + ",\n";
  o += "  \"gap_seconds\": " + std::to_string(p.gapSeconds) + ",\n";
  o += "  \"source\": {\"path\": " + JsonString(r.path) + ", \"bytes\": " + U64(r.bytes) + "},\n";
  o += "  \"sha256\": " + JsonString(r.sha256) + ",\n";
  o += "  \"md5\": " + JsonString(r.md5) + ",\n";
  o += "  \"blocks\": {\"good\": " + U64(r.goodBlocks) + ", \"bad\": " + U64(r.badBlocks) +
       ", \"empty\": " + U64(r.emptyBlocks) + "},\n";
  // Each run list becomes a one-line array of offset and count objects; the timed and timeBefore
  // of a bad run are left out of the JSON.
  auto runs = [&](const char* name, const std::vector<BlockRun>& v) {
    o += std::string("  \"") + name + "\": [";
    for (size_t i = 0; i < v.size(); ++i)
      o += std::string(i ? ", " : "") + "{\"offset\": " + U64(v[i].offset) + ", \"count\": " + U64(v[i].count) + "}";
    o += "],\n";
  };
  runs("bad", r.badRuns);
  runs("empty", r.emptyRuns);
  o += "  \"oldest\": " + (r.haveOldest ? U64(r.oldest) : std::string("null")) + ",\n";
  if (r.haveSpan)
    o += "  \"span\": {\"first\": " + JsonString(SurveyTimeText(r.firstTime)) + ", \"last\": " +
         JsonString(SurveyTimeText(r.lastTime)) + "},\n";
  else
    o += "  \"span\": null,\n";
  o += "  \"segments\": [";
  for (size_t i = 0; i < r.segments.size(); ++i) {
    const auto& s = r.segments[i];
    o += std::string(i ? ",\n    " : "\n    ") + "{\"channel\": " + std::to_string(s.channel) + ", \"start\": " +
         JsonString(SurveyTimeText(s.start)) + ", \"end\": " + JsonString(SurveyTimeText(s.end)) +
         ", \"pictures\": " + U64(s.pictures) + "}";
  }
  o += r.segments.empty() ? "]\n" : "\n  ]\n";
  o += "}\n";
  return o;
}

// Builds one standalone page: a facts table, an SVG timeline, and tables of segments, bad runs and
// empty runs, with inline style and no outside files. Free text (the path, hashes and provenance)
// goes through Html; numbers and block times are inserted as they are.
std::string SurveyHtml(const SurveyResult& r, const SurveyProvenance& p) {
  std::string o;
  o += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  o += "<title>Survey of " + Html(r.path) + "</title>\n";
  o += "<style>body{font-family:sans-serif;margin:1.5em;color:#222}"
       "table{border-collapse:collapse;margin:1em 0}td,th{border:1px solid #bbb;padding:2px 8px;text-align:left}"
       "th{background:#eee}code{font-size:0.95em}.num{text-align:right}</style>\n</head>\n<body>\n";
  o += "<h1>Survey of " + Html(r.path) + "</h1>\n";
  o += "<table>\n";
  // k and v are inserted unescaped; callers pass v already escaped wherever it holds free text.
  auto row = [&](const std::string& k, const std::string& v) { o += "<tr><th>" + k + "</th><td>" + v + "</td></tr>\n"; };
  row("Source", "<code>" + Html(r.path) + "</code>");
  row("Bytes", U64(r.bytes));
  row("SHA-256", "<code>" + Html(r.sha256) + "</code>");
  row("MD5", "<code>" + Html(r.md5) + "</code>");
  row("Blocks", "good " + U64(r.goodBlocks) + ", bad " + U64(r.badBlocks) + ", empty " + U64(r.emptyBlocks));
  row("Oldest block at", r.haveOldest ? U64(r.oldest) : "-");
  row("Span", r.haveSpan ? SurveyTimeText(r.firstTime) + " to " + SurveyTimeText(r.lastTime) : "-");
  row("Gap", std::to_string(p.gapSeconds) + " s");
  row("Surveyed", Html(p.startedUtc) + " to " + Html(p.finishedUtc) + " (UTC)");
  row("Command", "<code>" + Html(p.commandLine) + "</code>");
  row("Tool", "qrf " + Html(p.toolVersion));
  o += "</table>\n";

  // The timeline: a row per channel on one time axis, the segments in green, bad runs as red
  // lines at the time of the good block before them.
  o += "<h2>Timeline</h2>\n";
  // The SVG is left + width + 10 = 958 pixels wide and top + 16 × 18 + 28 = 324 pixels high. That
  // gives a 48-pixel label column, a 900-pixel time axis, one 18-pixel row per channel, and room
  // below the rows for the axis labels.
  const int left = 48, width = 900, rowH = 18, top = 8;
  const int height = top + kSurveyChannels * rowH + 28;
  o += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(left + width + 10) + "\" height=\"" +
       std::to_string(height) + "\" role=\"img\" aria-label=\"timeline\">\n";
  // Without a span the axis runs from 0 to 1, and max with 1 keeps the divisor at 1 when the first
  // and last times are equal. With a span of 3600 s the scale is 900 / 3600 = 0.25 pixel per
  // second. A segment starting 1800 s after the first time then sits at x = 48 + 450 = 498, and
  // one lasting 60 s is 15 pixels wide.
  const double t0 = r.haveSpan ? r.firstTime : 0, t1 = r.haveSpan ? r.lastTime : 1;
  const double scale = width / std::max(1.0, t1 - t0);
  auto x = [&](uint32_t t) { return left + (t - t0) * scale; };
  char buf[256];
  // Every channel gets a grey bar, which shows as a gap wherever no green segment covers it. The
  // label baseline is 13 pixels into the row, and the bar is inset 2 pixels at top and bottom.
  for (int c = 0; c < kSurveyChannels; ++c) {
    const int y = top + c * rowH;
    std::snprintf(buf, sizeof buf,
                  "<text x=\"4\" y=\"%d\" font-size=\"12\">ch %d</text><rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" "
                  "fill=\"#e4e4e4\"/>\n",
                  y + 13, c, left, y + 2, width, rowH - 4);
    o += buf;
  }
  // Segments are drawn after the grey bars so they paint over them, and a segment whose start
  // equals its end still gets at least 1 pixel. The title element carries the exact times as a
  // tooltip.
  for (const auto& s : r.segments) {
    const int y = top + s.channel * rowH;
    std::snprintf(buf, sizeof buf,
                  "<rect x=\"%.1f\" y=\"%d\" width=\"%.1f\" height=\"%d\" fill=\"#2e9e4f\"><title>channel %d: %s to %s, "
                  "%" PRIu64 " pictures</title></rect>\n",
                  x(s.start), y + 2, std::max(1.0, (s.end - s.start) * scale), rowH - 4, s.channel,
                  SurveyTimeText(s.start).c_str(), SurveyTimeText(s.end).c_str(), s.pictures);
    o += buf;
  }
  // A bad run is drawn only when the time of the good block before it is known and a span exists.
  // It appears as a vertical line across all kSurveyChannels rows.
  for (const auto& b : r.badRuns) {
    if (!b.timed || !r.haveSpan) continue;
    std::snprintf(buf, sizeof buf,
                  "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"#d22\" stroke-width=\"2\"><title>%" PRIu64
                  " bad blocks at byte %" PRIu64 "</title></line>\n",
                  x(b.timeBefore), top, x(b.timeBefore), top + kSurveyChannels * rowH, b.count, b.offset);
    o += buf;
  }
  // The first and last times label the two ends of the axis below the last row. The second label
  // is anchored at its end, so it stops at the right edge of the axis.
  if (r.haveSpan) {
    const int y = top + kSurveyChannels * rowH + 18;
    o += "<text x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(y) + "\" font-size=\"12\">" +
         SurveyTimeText(r.firstTime) + "</text>\n";
    o += "<text x=\"" + std::to_string(left + width) + "\" y=\"" + std::to_string(y) +
         "\" font-size=\"12\" text-anchor=\"end\">" + SurveyTimeText(r.lastTime) + "</text>\n";
  }
  o += "</svg>\n";
  o += "<p>Green: recorded segments; grey: no pictures (gaps); red: bad blocks.</p>\n";

  o += "<h2>Segments</h2>\n<table>\n<tr><th>Channel</th><th>Start</th><th>End</th><th>Pictures</th></tr>\n";
  for (const auto& s : r.segments)
    o += "<tr><td class=\"num\">" + std::to_string(s.channel) + "</td><td>" + SurveyTimeText(s.start) + "</td><td>" +
         SurveyTimeText(s.end) + "</td><td class=\"num\">" + U64(s.pictures) + "</td></tr>\n";
  o += "</table>\n";
  auto runTable = [&](const char* title, const std::vector<BlockRun>& v) {
    o += std::string("<h2>") + title + "</h2>\n<table>\n<tr><th>Offset</th><th>Blocks</th></tr>\n";
    for (const auto& b : v) o += "<tr><td class=\"num\">" + U64(b.offset) + "</td><td class=\"num\">" + U64(b.count) + "</td></tr>\n";
    o += "</table>\n";
  };
  runTable("Bad blocks", r.badRuns);
  runTable("Empty blocks", r.emptyRuns);
  o += "</body>\n</html>\n";
  return o;
}

// The temporary name is the path plus ".part" in the same folder, so the final rename replaces the
// report in one step. A reader therefore sees either the old file or the whole new one. Any
// failure after the open removes the temporary file.
bool WriteReportFile(const std::string& path, const std::string& text, std::string* error) {
  const std::string temp = path + ".part";
  // O_TRUNC discards whatever an earlier interrupted write left under the temporary name; the
  // process umask further reduces mode 0644.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A write interrupted by a signal is retried, and a short write simply continues from done.
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 counts as a failure, so the loop cannot spin forever.
    if (n <= 0) {
      *error = n < 0 ? std::strerror(errno) : "nothing written";
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // fsync puts the bytes on disk before the rename makes them visible under the real name. errno
  // is saved at once because close may change it. The error reported comes from fsync when it
  // failed, otherwise from close.
  const bool synced = ::fsync(fd) == 0;
  const int syncError = errno;
  if (::close(fd) != 0 || !synced) {
    *error = std::strerror(synced ? errno : syncError);
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    *error = std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace evidence
