/*
 * Parses a YUV4MPEG2 header, then reads the 4:2:0 pictures that follow it, each after a FRAME
 * line. Open and OpenMemory each produce a FILE and hand it to Start, which owns it from then on:
 * Start parses the header tags, checks size and chroma, and records where the frame data begins.
 * ReadFrame then reads pictures in order, and Rewind seeks back to that recorded offset so a clip
 * can loop. Two free helpers work on whole pictures: one expands studio range through lookup
 * tables, and one rescales each plane by averaging boxes.
 */
#include "codec/encode/y4m_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace orvane::codec::encode {
namespace {

constexpr std::string_view kMagic = "YUV4MPEG2";
constexpr size_t kMaxHeaderLine = 4096;
// Up to 8K pictures; larger ones are refused rather than risk a huge frame buffer.
constexpr int kMaxDimension = 8192;
// The area is capped separately from each side, so 8192 x 8192 is refused even though both sides
// pass kMaxDimension.
constexpr int64_t kMaxArea = 8192 * 4608;

// Reads one line up to '\n' (not included). False when the line is longer than `limit` or the
// file ends first.
bool ReadLine(std::FILE* f, std::string* line, size_t limit, bool* sawEof) {
  // On end of file the characters read so far stay in `line`; ReadFrame relies on this to tell a
  // clean end (nothing read) from a cut-off FRAME line.
  line->clear();
  *sawEof = false;
  for (;;) {
    const int c = std::fgetc(f);
    if (c == EOF) {
      *sawEof = true;
      return false;
    }
    if (c == '\n') return true;
    // The check comes before the push, so a line of exactly `limit` characters is accepted; one
    // more character fails with `sawEof` false.
    if (line->size() >= limit) return false;
    line->push_back(static_cast<char>(c));
  }
}

bool ParseInt(std::string_view s, int* out) {
  // Nine digits at most keep v below 10^9, so the int cannot overflow. Leading zeros are accepted
  // ("0640" gives 640), and so is 0 itself.
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

}  // namespace

Y4mReader::~Y4mReader() { Close(); }

bool Y4mReader::Open(const std::string& path, std::string* error) {
  Close();
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; and a clip is
  // read twice (it loops), which only a file or a disk allows.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  // If fstat fails, `st` is still zero-filled, so the message reads "neither a regular file..."
  // rather than an errno text.
  if (::fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))) {
    *error = S_ISDIR(st.st_mode) ? "is a directory" : "is neither a regular file nor a block device";
    ::close(fd);
    return false;
  }
  // O_NONBLOCK stays: it changes nothing for regular files and block devices.
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    *error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  return Start(f, path, error);
}

bool Y4mReader::OpenMemory(const uint8_t* data, size_t size, std::string* error) {
  Close();
  // fmemopen refuses an empty buffer; an empty clip has no header line either way.
  std::FILE* f = size != 0 ? ::fmemopen(const_cast<uint8_t*>(data), size, "rb") : nullptr;
  if (!f) {
    *error = "not a y4m file (no header line)";
    return false;
  }
  return Start(f, "memory", error);
}

void Y4mReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool Y4mReader::Start(std::FILE* file, const std::string& path, std::string* error) {
  file_ = file;
  path_ = path;
  framesRead_ = 0;
  auto fail = [&](const std::string& why) {
    std::fclose(file_);
    file_ = nullptr;
    *error = why;
    return false;
  };
  std::string line;
  bool eof = false;
  if (!ReadLine(file_, &line, kMaxHeaderLine, &eof))
    return fail(eof ? "not a y4m file (no header line)" : "not a y4m file (header line too long)");
  // A line shorter than the magic compares unequal. The magic must be followed by a space or by
  // the end of the line, so "YUV4MPEG2X" is refused.
  if (line.compare(0, kMagic.size(), kMagic) != 0 || (line.size() > kMagic.size() && line[kMagic.size()] != ' '))
    return fail("not a y4m file (it does not start with YUV4MPEG2)");
  // The fields are reset so that values from an earlier Open do not carry over when this header
  // omits a tag.
  width_ = height_ = rateNum_ = rateDen_ = 0;
  fullRange_ = false;
  // A header without a C tag counts as 8-bit 4:2:0.
  std::string chroma = "420jpeg";
  std::string_view rest(line);
  rest.remove_prefix(kMagic.size());
  while (!rest.empty()) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // find returns npos when no space is left; min turns that into the end of the token.
    const size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view tok = rest.substr(0, end);
    rest.remove_prefix(end);
    if (tok.empty()) continue;
    // `tok` is not empty here, so substr(1) is valid: "W640" gives "640" and "F30000:1001" gives
    // "30000:1001".
    const std::string_view value = tok.substr(1);
    switch (tok[0]) {
      case 'W':
        if (!ParseInt(value, &width_)) return fail("bad width '" + std::string(value) + "' in the y4m header");
        break;
      case 'H':
        if (!ParseInt(value, &height_)) return fail("bad height '" + std::string(value) + "' in the y4m header");
        break;
      case 'F': {
        const size_t colon = value.find(':');
        if (colon == std::string_view::npos || !ParseInt(value.substr(0, colon), &rateNum_) ||
            !ParseInt(value.substr(colon + 1), &rateDen_))
          return fail("bad frame rate '" + std::string(value) + "' in the y4m header");
        break;
      }
      case 'C':
        chroma = std::string(value);
        break;
      case 'X':
        if (value == "COLORRANGE=FULL") fullRange_ = true;
        break;
      default:  // I (interlacing), A (aspect) and unknown tags do not matter here
        break;
    }
  }
  // ParseInt accepts 0, so a W0 or H0 is caught here.
  if (width_ <= 0 || height_ <= 0) return fail("the y4m header has no picture size (W and H)");
  if (width_ > kMaxDimension || height_ > kMaxDimension || static_cast<int64_t>(width_) * height_ > kMaxArea)
    return fail("picture size " + std::to_string(width_) + "x" + std::to_string(height_) + " is too large");
  // 8-bit 4:2:0 only; the variants differ in where chroma is sited, which does not matter
  // here. (420p10 and the like have wider samples.)
  if (chroma != "420" && chroma != "420jpeg" && chroma != "420paldv" && chroma != "420mpeg2")
    return fail("y4m colour space C" + chroma + " is not supported; use 4:2:0 (ffmpeg -pix_fmt yuv420p)");
  // This offset is just past the header line; Rewind seeks back to it.
  dataStart_ = std::ftell(file_);
  return true;
}

bool Y4mReader::ReadFrame(uint8_t* out, std::string* error) {
  error->clear();
  if (!file_) {
    *error = "no y4m file open";
    return false;
  }
  std::string line;
  bool eof = false;
  if (!ReadLine(file_, &line, kMaxHeaderLine, &eof)) {
    if (eof && line.empty()) return false;  // a clean end
    *error = "frame " + std::to_string(framesRead_) + " has a malformed FRAME line";
    return false;
  }
  // Parameters after "FRAME " are ignored.
  if (line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' ')) {
    *error = "frame " + std::to_string(framesRead_) + " does not start with FRAME";
    return false;
  }
  const size_t size = FrameSize();
  // Example: 640 x 272 gives 174080 luma bytes plus 2 x 320 x 136 = 87040 chroma bytes, 261120 in
  // all.
  if (std::fread(out, 1, size, file_) != size) {
    *error = "frame " + std::to_string(framesRead_) + " is truncated";
    return false;
  }
  ++framesRead_;
  return true;
}

bool Y4mReader::Rewind() {
  if (!file_) return false;
  framesRead_ = 0;
  // framesRead_ is reset even if the seek fails.
  return std::fseek(file_, dataStart_, SEEK_SET) == 0;
}

void StudioToFullRange(uint8_t* picture, size_t lumaCount, size_t chromaCount) {
  // The tables are built once, on the first call, and reused by every later call.
  static const struct Tables {
    uint8_t luma[256], chroma[256];
    Tables() {
      for (int i = 0; i < 256; ++i) {
        // Luma 16 maps to 0, 235 to 255 and 126 to round(110 x 255 / 219) = 128; samples outside
        // 16..235 are clamped. Chroma 240 gives 255.5, which is clamped to 255.
        luma[i] = static_cast<uint8_t>(std::clamp(std::lround((i - 16) * 255.0 / 219.0), 0L, 255L));
        chroma[i] = static_cast<uint8_t>(std::clamp(std::lround(128 + (i - 128) * 255.0 / 224.0), 0L, 255L));
      }
    }
  } tables;
  for (size_t i = 0; i < lumaCount; ++i) picture[i] = tables.luma[picture[i]];
  // The Cb and Cr planes lie back to back after the luma plane, so a single loop covers both.
  for (size_t i = lumaCount; i < lumaCount + 2 * chromaCount; ++i) picture[i] = tables.chroma[picture[i]];
}

void ScalePicture(const uint8_t* in, int inWidth, int inHeight, uint8_t* out, int outWidth, int outHeight) {
  auto plane = [](const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh) {
    for (int y = 0; y < dh; ++y) {
      // The max keeps at least one source row. When growing (136 to 272), y = 1 gives rows 0..0,
      // the nearest sample; when shrinking (480 to 272), y = 1 gives rows 1..2.
      const int y0 = y * sh / dh, y1 = std::max(y0 + 1, (y + 1) * sh / dh);
      for (int x = 0; x < dw; ++x) {
        const int x0 = x * sw / dw, x1 = std::max(x0 + 1, (x + 1) * sw / dw);
        int sum = 0;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) sum += src[static_cast<size_t>(yy) * sw + xx];
        const int n = (y1 - y0) * (x1 - x0);
        // Adding n / 2 rounds the box average to the nearest integer.
        dst[static_cast<size_t>(y) * dw + x] = static_cast<uint8_t>((sum + n / 2) / n);
      }
    }
  };
  // Chroma dimensions round up for odd sizes, so a width of 641 gives 321 chroma columns, matching
  // ChromaSize.
  const int icw = (inWidth + 1) / 2, ich = (inHeight + 1) / 2, ocw = (outWidth + 1) / 2, och = (outHeight + 1) / 2;
  const size_t inLuma = static_cast<size_t>(inWidth) * inHeight, outLuma = static_cast<size_t>(outWidth) * outHeight;
  const size_t inChroma = static_cast<size_t>(icw) * ich, outChroma = static_cast<size_t>(ocw) * och;
  plane(in, inWidth, inHeight, out, outWidth, outHeight);
  plane(in + inLuma, icw, ich, out + outLuma, ocw, och);
  plane(in + inLuma + inChroma, icw, ich, out + outLuma + outChroma, ocw, och);
}

}  // namespace orvane::codec::encode
