// The video encoder behind `qrf synth`: turns planar YCbCr 4:2:0 pictures of 640 x 224 or
// 640 x 272 into the recorder's video frames, key pictures (every macroblock coded) and
// conditional-replenishment pictures (only what changed is coded).
//
// Two layers. The frame writer lays out explicit block codes (DC value and run/level tokens
// with the code form of each) and knows the decoder's reconstruction exactly; tests use it to
// write any legal bitstream. VideoEncoder sits on top: forward DCT, quantisation matched to
// the decoder's dequantisation, the choice of what to code, and a model of the decoder's
// picture buffer so that uncoded areas are only left where the buffer already shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane::codec::encode {

inline constexpr int kPictureWidth = 640;
inline constexpr int kMacroblockColumns = kPictureWidth / 16;
inline constexpr int kMaxMacroblockRows = 17;
// The largest frame the readers deliver whole (their frame buffer).
inline constexpr size_t kMaxVideoFrameSize = 131072;
inline constexpr int kMinQuantiser = 1;
inline constexpr int kMaxQuantiser = 14;

inline bool IsEncodableHeight(int height) { return height == 224 || height == 272; }
// Bytes of a 640 x height planar 4:2:0 picture.
inline size_t PictureSize(int height) { return static_cast<size_t>(kPictureWidth) * height * 3 / 2; }

// How a coefficient's run and level are written.
enum class TokenForm : uint8_t {
  kTable,     // its own code from the table, then the sign bit
  kEscape8,   // escape, 6-bit run, 8-bit level: 1..127 as is, -127..-1 as 256 + level
  kEscape16,  // escape, 6-bit run, then 0 and 8 bits x (level x, 0..255) or 128 and 8 bits x
              // (level x - 256, -255..-1; 128 then 0 reads as level 0, so -256 has no code)
};

struct Token {
  uint8_t run = 0;
  int16_t level = 0;
  TokenForm form = TokenForm::kTable;
};

struct BlockCode {
  uint8_t dc = 128;  // coefficient 0 = 8 x dc
  uint8_t count = 0;
  Token tokens[63];
};

struct MacroblockCode {
  bool coded = true;     // non-key pictures: false leaves the macroblock to the buffer
  uint8_t pattern = 15;  // non-key pictures: bit j set codes luma block j (chroma always coded)
  BlockCode blocks[6];   // 0-3 luma (top-left, top-right, bottom-left, bottom-right), 4 Cb, 5 Cr
};

// The header of one frame. Which fields reach the bytes depends on the stream flavour:
//   format 5: byte 4 = scale << 4 | channel; byte 5 = dual << 7 | channelB << 3 |
//             channelAAbsent << 2 | channelBAbsent << 1; F9 for a key picture.
//   format 2 (the network stream): always F8; byte 4 = key << 7 | scale << 3; bytes 5-6 the
//             frame counter, big-endian.
//   format 0: byte 4 = key << 7 | scale << 3 | channel (0..3); F9 for a key picture.
//   formats 1, 3, 4, 6: byte 4 = scale << 4 | channel; F9 for a key picture.
struct FrameHeader {
  int format = 5;
  bool key = true;
  int channel = 0;
  bool dual = false;
  int channelB = 0;
  bool channelAAbsent = false;
  bool channelBAbsent = false;
  uint16_t counter = 0;
};

enum class EncodeStatus {
  kOk,
  kBadArgument,           // height, scale, format, header field or token out of range
  kTooLarge,              // the frame would exceed kMaxVideoFrameSize even at the coarsest scale
  kStartCodeEmulation,    // the slice bytes would contain 00 00 01 (only hand-made tokens can)
};
const char* EncodeStatusText(EncodeStatus status);

struct EncodeStats {
  size_t bytes = 0;
  int quantiserScale = 0;  // the scale the frame was written with
  int codedMacroblocks = 0;
  int skippedMacroblocks = 0;
  int codedLumaBlocks = 0;
  int skippedLumaBlocks = 0;
  int earlySliceEnds = 0;  // slices closed by an address increment of 0
  int tableCodes = 0;
  int escape8Positive = 0;   // L = 1..127
  int escape8Negative = 0;   // L = 129..255
  int escape16Positive = 0;  // L = 0
  int escape16Negative = 0;  // L = 128
};

// Appends one frame built from explicit macroblock codes (height / 16 rows of 40, row-major)
// to `out`. For a key picture every macroblock is written whole and `coded`/`pattern` are
// ignored. Nothing is appended unless the result is kOk.
EncodeStatus WriteFrame(const FrameHeader& header, int height, int scale, const MacroblockCode* macroblocks,
                        std::vector<uint8_t>* out, EncodeStats* stats = nullptr);

// Writes what the decoder stores for macroblock (row, column) of a frame with this scale:
// every block of a key picture; for a non-key picture nothing when not coded, else the luma
// blocks of the pattern and both chroma blocks. `picture` is a 640 x height 4:2:0 buffer.
void ReconstructMacroblock(const MacroblockCode& mb, bool key, int scale, int row, int column, int height,
                           uint8_t* picture);

// How the encoder writes coefficients.
enum class EscapeStyle {
  kTable,       // table codes; escapes only for pairs the table lacks, in their short form
  kEscapeAll,   // every coefficient escaped, in the short form where the level allows
  kEscapeLong,  // every coefficient escaped in the 16-bit forms
};

class VideoEncoder {
 public:
  explicit VideoEncoder(int height = 272);
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  int Height() const { return height_; }
  // Quantiser scale 1..14 (clamped).
  void SetQuantiser(int scale);
  int Quantiser() const { return scale_; }
  void SetEscapeStyle(EscapeStyle style) { style_ = style; }
  // When a frame comes out larger than the readers take, try again with coarser scales
  // instead of failing (on by default).
  void SetAdaptQuantiser(bool on) { adapt_ = on; }

  // The decoder's picture buffer as the frames written so far leave it, for a decoder that
  // decodes every one of them in order into one buffer that started zero-filled.
  const uint8_t* Reconstruction() const { return mirror_.data(); }
  uint8_t* MutableReconstruction() { return mirror_.data(); }

  // Encodes `source` (640 x height, 4:2:0) and appends the frame to `out`. A non-key picture
  // codes only the blocks where the decoder's buffer is visibly further from the source than
  // coding would bring it. On success the reconstruction follows the frame.
  EncodeStatus Encode(const uint8_t* source, const FrameHeader& header, std::vector<uint8_t>* out,
                      EncodeStats* stats = nullptr);

 private:
  EncodeStatus EncodeAt(int scale, const uint8_t* source, const FrameHeader& header, std::vector<uint8_t>* out,
                        EncodeStats* stats);

  int height_;
  int scale_ = 4;
  EscapeStyle style_ = EscapeStyle::kTable;
  bool adapt_ = true;
  std::vector<uint8_t> mirror_;
  std::unique_ptr<MacroblockCode[]> macroblocks_;
};

// Peak signal-to-noise ratio in dB of two sample arrays (99 when they are equal).
double Psnr(const uint8_t* a, const uint8_t* b, size_t count);

// Places two 320 x height pictures side by side into a 640 x height one, as a dual-channel
// picture carries them; a null half is filled with mid grey.
void ComposeDual(const uint8_t* left, const uint8_t* right, int height, uint8_t* out);
// The inverse: copies the left (half 0) or right (half 1) 320 x height picture out.
void ExtractHalf(const uint8_t* picture, int height, int half, uint8_t* out);

}  // namespace orvane::codec::encode
