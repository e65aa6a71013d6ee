/*
 * Builds a synthetic recording by interleaving encoded video frames with A-law tone packets in
 * time order and handing the bytes to the caller's write callback. Pictures come from a
 * PictureSource (test patterns, or a .y4m clip read into memory at full picture width) and go
 * through one VideoEncoder whose reconstruction carries over from frame to frame. Bytes are either
 * written as they come (network form) or passed through a BlockPacker whose header is set before
 * every append. Audio packets due up to each picture's time go out before that picture, and the
 * recording form ends with an empty audio frame.
 */
#include "codec/encode/synth.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "codec/encode/alaw.h"
#include "codec/encode/test_pattern.h"
#include "codec/encode/y4m_reader.h"
#include "stream/block_packer.h"

namespace orvane::codec::encode {
namespace {

constexpr int kAudioRate = 16000;
constexpr int kAudioPacket = 320;  // 20 ms
constexpr double kToneHz[4] = {440.0, 660.0, 880.0, 1100.0};
constexpr double kToneAmplitude = 8000.0;
// A .y4m clip is held in memory, scaled to the picture size; longer clips are cut here.
constexpr int kMaxClipFrames = 150;

struct Visit {
  int channelA;
  int channelB;  // -1: single picture; -2: dual picture with the right half absent
};

// Where the pictures come from: the patterns, or a clip looped per channel.
class PictureSource {
 public:
  // Stores up to kMaxClipFrames frames back to back in clip_, each scaled to kPictureWidth x
  // height; a failed read with an empty error ends the clip, one with a message fails the open.
  bool OpenClip(const std::string& path, int height, std::string* error) {
    Y4mReader reader;
    if (!reader.Open(path, error)) {
      *error = path + ": " + *error;
      return false;
    }
    // A rate with a zero or negative part falls back to 25 pictures per second.
    rate_ = reader.RateNumerator() > 0 && reader.RateDenominator() > 0
                ? static_cast<double>(reader.RateNumerator()) / reader.RateDenominator()
                : 25.0;
    std::vector<uint8_t> raw(reader.FrameSize());
    const size_t size = PictureSize(height);
    // The frame count is derived from clip_'s size, since each stored frame takes exactly
    // PictureSize(height) bytes.
    while (static_cast<int>(clip_.size() / size) < kMaxClipFrames) {
      if (!reader.ReadFrame(raw.data(), error)) {
        if (!error->empty()) {
          *error = path + ": " + *error;
          return false;
        }
        break;
      }
      if (!reader.FullRange()) {
        const size_t luma = static_cast<size_t>(reader.Width()) * reader.Height();
        // The bytes after the luma plane are split evenly between the two chroma planes, so each
        // is given (FrameSize - luma) / 2.
        StudioToFullRange(raw.data(), luma, (reader.FrameSize() - luma) / 2);
      }
      const size_t at = clip_.size();
      clip_.resize(at + size);
      ScalePicture(raw.data(), reader.Width(), reader.Height(), clip_.data() + at, kPictureWidth, height);
    }
    if (clip_.empty()) {
      *error = path + ": the y4m file holds no picture";
      return false;
    }
    // height_ is set only on success; Draw uses it to step through clip_.
    height_ = height;
    return true;
  }

  // Draws channel `channel` at `t` seconds, `width` 640 or 320 wide.
  void Draw(int channel, double t, int width, int height, uint8_t* out) {
    if (clip_.empty()) {
      DrawTestPattern(channel, t, width, height, out);
      return;
    }
    const size_t size = PictureSize(height_);
    const size_t count = clip_.size() / size;
    // Each channel runs the clip from its own point, so that channels differ.
    const size_t index = (static_cast<size_t>(std::floor(t * rate_)) + 13u * static_cast<size_t>(channel)) % count;
    const uint8_t* frame = clip_.data() + index * size;
    // Single pictures take the stored frame as it is; half-width requests (dual pictures) are
    // scaled down from it.
    if (width == kPictureWidth)
      std::copy(frame, frame + size, out);
    else
      ScalePicture(frame, kPictureWidth, height_, out, width, height);
  }

 private:
  std::vector<uint8_t> clip_;
  double rate_ = 25.0;
  int height_ = 0;
};

// Checks the options in order and stops at the first out of range, leaving only its message in
// error.
bool OptionsValid(const SynthOptions& o, std::string* error) {
  if (o.channels < 1 || o.channels > 16) *error = "channels must be 1 to 16";
  else if (o.seconds < 1 || o.seconds > 3600) *error = "length must be 1 to 3600 seconds";
  else if (!IsEncodableHeight(o.height)) *error = "picture height must be 224 or 272";
  else if (o.quantiser < kMinQuantiser || o.quantiser > kMaxQuantiser) *error = "quantiser must be 1 to 14";
  else if (o.audioChannels < 0 || o.audioChannels > 4) *error = "audio channels must be 0 to 4";
  else if (o.picturesPerVisit < 1 || o.picturesPerVisit > 1000) *error = "pictures per visit must be 1 to 1000";
  else if (o.gap < 1 || o.gap > 127) *error = "gap must be 1 to 127";
  else return true;
  return false;
}

}  // namespace

// A height of 224 gives 0.016666 s; every other height gives 0.0125 s.
double FramePeriodSeconds(int height) { return height == 224 ? 0.016666 : 0.0125; }

SynthStatus Synthesize(const SynthOptions& o, const std::function<bool(const uint8_t*, size_t)>& write,
                       SynthSummary* summary, std::string* error, const SynthVideoObserver& observer) {
  SynthSummary local;
  // The summary is optional; a local one takes the counts when none is given, and either is reset
  // first.
  SynthSummary& sum = summary ? *summary : local;
  sum = SynthSummary{};
  error->clear();
  if (!OptionsValid(o, error)) return SynthStatus::kBadOptions;

  PictureSource pictures;
  if (!o.y4mPath.empty() && !pictures.OpenClip(o.y4mPath, o.height, error)) return SynthStatus::kInputError;

  // The order in which channels are visited: every channel alone, then (in the recording
  // form) the channels in pairs as dual pictures, the last one alone on the left when the
  // count is odd. The network form carries the recorder's single live picture.
  std::vector<Visit> visits;
  // Example: 5 channels with dual set give visits {0}, {1}, {2}, {3}, {4}, {0,1}, {2,3}, {4,-2}.
  const int channels = o.network ? 1 : o.channels;
  for (int c = 0; c < channels; ++c) visits.push_back({c, -1});
  if (!o.network && o.dual && channels >= 2)
    for (int c = 0; c < channels; c += 2) visits.push_back({c, c + 1 < channels ? c + 1 : -2});
  // The network form carries at most one audio kind, and never more than audioChannels asks for.
  const int audioKinds = o.network ? std::min(o.audioChannels, 1) : o.audioChannels;

  // Example: height 272 and gap 1 give 2 x 0.0125 = 0.025 s per picture, so 10 seconds make 400
  // frames.
  const double frameSeconds = (o.gap + 1) * FramePeriodSeconds(o.height);
  const int frames = std::max(1, static_cast<int>(std::lround(o.seconds / frameSeconds)));
  // Example: 10 seconds x 16000 / 320 = 500 audio slots, each of which yields one packet per audio
  // kind.
  const int audioSlots = static_cast<int>(static_cast<int64_t>(o.seconds) * kAudioRate / kAudioPacket);

  bool writeOk = true;
  // After a failed write no further bytes reach the callback, but the byte count still grows and
  // the frame loop stops at its next test.
  auto emit = [&](const uint8_t* p, size_t n) {
    if (writeOk && !write(p, n)) writeOk = false;
    sum.bytes += n;
  };
  stream::BlockPacker packer([&](const uint8_t* block) { emit(block, stream::kBlockSize); });
  // One bit per channel in use; channels is at most 16, so the mask fits 16 bits.
  const uint16_t mask = static_cast<uint16_t>((1u << channels) - 1u);
  // Each append sets the block header to startTime plus the whole seconds of t before adding the
  // bytes.
  auto append = [&](const std::vector<uint8_t>& bytes, double t) {
    if (o.network) {
      emit(bytes.data(), bytes.size());
      return;
    }
    packer.SetHeader(o.startTime + static_cast<uint32_t>(t), mask, static_cast<uint8_t>(o.gap));
    packer.Append(bytes.data(), bytes.size());
  };

  VideoEncoder encoder(o.height);
  encoder.SetQuantiser(o.quantiser);
  const size_t size = PictureSize(o.height);
  std::vector<uint8_t> picture(size), left(size / 2), right(size / 2), bytes, samples(kAudioPacket);
  bytes.reserve(kMaxVideoFrameSize);
  int slot = 0;
  // slot persists across calls, so each slot is sent once; every call sends all slots starting at
  // or before t, e.g. t = 0.05 sends slots 0 to 2 (0, 0.02 and 0.04 s).
  auto emitAudioUntil = [&](double t) {
    for (; slot < audioSlots && slot * (kAudioPacket / static_cast<double>(kAudioRate)) <= t; ++slot) {
      for (int k = 0; k < audioKinds; ++k) {
        MakeAlawTone(kToneHz[k], kToneAmplitude, kAudioRate, static_cast<uint64_t>(slot) * kAudioPacket, kAudioPacket,
                     samples.data());
        bytes.clear();
        AppendAudioFrame(k, samples.data(), samples.size(), &bytes);
        append(bytes, slot * (kAudioPacket / static_cast<double>(kAudioRate)));
        ++sum.audioFrames;
      }
    }
  };

  for (int i = 0; i < frames && writeOk; ++i) {
    const double t = i * frameSeconds;
    emitAudioUntil(t);
    // Example: with 4 pictures per visit, frames 0-3 show visit 0, frames 4-7 visit 1, and the
    // list wraps; the first picture of each visit is the key one.
    const Visit& v = visits[static_cast<size_t>(i / o.picturesPerVisit) % visits.size()];
    FrameHeader h;
    h.format = o.network ? 2 : 5;
    h.key = i % o.picturesPerVisit == 0;
    h.channel = o.network ? 0 : v.channelA;
    // The counter advances by gap per picture and wraps at 16 bits.
    h.counter = static_cast<uint16_t>(static_cast<unsigned>(i) * static_cast<unsigned>(o.gap));
    if (v.channelB == -1) {
      pictures.Draw(v.channelA, t, kPictureWidth, o.height, picture.data());
    } else {
      h.dual = true;
      // A missing right half is sent as channel 0 flagged absent, and ComposeDual fills that half
      // with 128.
      h.channelB = v.channelB >= 0 ? v.channelB : 0;
      h.channelBAbsent = v.channelB < 0;
      pictures.Draw(v.channelA, t, kPictureWidth / 2, o.height, left.data());
      if (v.channelB >= 0) pictures.Draw(v.channelB, t, kPictureWidth / 2, o.height, right.data());
      ComposeDual(left.data(), v.channelB >= 0 ? right.data() : nullptr, o.height, picture.data());
    }
    bytes.clear();
    EncodeStats stats;
    const EncodeStatus st = encoder.Encode(picture.data(), h, &bytes, &stats);
    if (st != EncodeStatus::kOk) {
      *error = "video frame " + std::to_string(i) + ": " + EncodeStatusText(st);
      return SynthStatus::kEncodeError;
    }
    append(bytes, t);
    // The observer gets the encoder's reconstruction only after a successful encode, so it matches
    // the frame just appended.
    if (observer) observer(bytes, h, encoder.Reconstruction());
    ++sum.videoFrames;
    sum.keyFrames += h.key ? 1 : 0;
    sum.dualFrames += h.dual ? 1 : 0;
    // The encoder may raise the quantiser to fit the size limit; such frames are counted here.
    sum.coarserFrames += stats.quantiserScale != o.quantiser ? 1 : 0;
    sum.skippedMacroblocks += stats.skippedMacroblocks;
    sum.largestFrame = std::max(sum.largestFrame, bytes.size());
  }
  // Audio slots that start after the last picture but within the playing time are sent before the
  // recording closes.
  emitAudioUntil(o.seconds);
  if (!o.network) {
    // A frame is complete only when the next start code is seen, so the recording ends with
    // an empty audio frame (start code and the two skipped bytes) that closes the last one.
    static const std::vector<uint8_t> kClose = {0x00, 0x00, 0x01, 0xFA, 0x00, 0x00};
    // Flush is called only in the recording form, after the closing frame has gone into the
    // packer.
    append(kClose, o.seconds);
    packer.Flush(0xFF);
  }
  // A write failure is reported only once the loop has ended, so the summary still reflects what
  // was produced.
  if (!writeOk) {
    *error = "write failed";
    return SynthStatus::kWriteError;
  }
  return SynthStatus::kOk;
}

}  // namespace orvane::codec::encode
