// make-fuzz-corpus DIR: writes the first inputs of every fuzz target into DIR/fuzz_NAME/,
// made the way the tests make their fixtures: recordings and live streams from our encoder,
// replies built by the message code, a small clip, a fake disk's sysfs texts. Starting from
// real inputs, a short run reaches the code past the first checks at once.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "codec/encode/synth.h"
#include "net/control_message.h"
#include "stream/block_header.h"
#include "stream/recording_source.h"

namespace {

namespace fs = std::filesystem;
namespace enc = orvane::codec::encode;
using Bytes = std::vector<uint8_t>;

fs::path gDir;
bool gFailed = false;

void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  const fs::path dir = gDir / ("fuzz_" + target);
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make-fuzz-corpus: cannot write %s\n", (dir / name).c_str());
    gFailed = true;
  }
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A short recording (or live stream) of our encoder, with its video frames as written.
struct Synthetic {
  Bytes bytes;
  std::vector<Bytes> frames;
};

Synthetic Make(bool network, bool dual) {
  enc::SynthOptions o;
  o.channels = network ? 1 : 2;
  o.seconds = 1;
  o.height = 224;
  o.quantiser = 14;  // coarse pictures keep the frames, and so the inputs, small
  o.network = network;
  o.dual = dual;
  Synthetic s;
  enc::SynthSummary summary;
  std::string error;
  const auto status = enc::Synthesize(
      o,
      [&](const uint8_t* p, size_t n) {
        s.bytes.insert(s.bytes.end(), p, p + n);
        return true;
      },
      &summary, &error, [&](const Bytes& frame, const enc::FrameHeader&, const uint8_t*) { s.frames.push_back(frame); });
  if (status != enc::SynthStatus::kOk) {
    std::fprintf(stderr, "make-fuzz-corpus: %s\n", error.c_str());
    gFailed = true;
  }
  return s;
}

Bytes Prefix(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(std::min(n, b.size()))); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-fuzz-corpus DIR\n");
    return 2;
  }
  gDir = argv[1];
  const Synthetic recording = Make(false, true);
  const Synthetic live = Make(true, false);
  using orvane::stream::kBlockSize;

  // Recording source: 12 steering bytes (three blocks, headers left alone, format 5; reads
  // forward, backward, a position, a seek target and the time), then the first blocks.
  const Bytes steer = {2, 0xFE, 5, 0x18, 0x18, 0x1B, 0x1B, 0x05, 0x18, 0x06, 0x07, 0x1B};
  Seed("recording_source", "recording", Cat(steer, Prefix(recording.bytes, 3 * kBlockSize)));
  Bytes swapped = Prefix(recording.bytes, 3 * kBlockSize);
  orvane::stream::SwapWords(swapped.data(), static_cast<uint32_t>(swapped.size()));
  Bytes diskSteer = steer;
  diskSteer[1] = 0xFF;  // bit 0: a disk image
  Seed("recording_source", "disk-image", Cat(diskSteer, swapped));

  // Recording writer: format 5, then live frames as items (kind, length in 37-byte units, the
  // bytes, zero-padded to the length).
  Bytes items = {5};
  for (size_t i = 0; i < live.frames.size() && items.size() < 20000; ++i) {
    const Bytes& f = live.frames[i];
    const size_t units = std::min<size_t>(255, (f.size() + 36) / 37);
    items.push_back(0);
    items.push_back(static_cast<uint8_t>(units));
    Bytes body = Prefix(f, units * 37);
    body.resize(units * 37, 0);
    items = Cat(items, body);
  }
  Seed("recording_writer", "live-frames", items);

  // The live stream through the parser, in receives of 17 bytes: 3 KiB from the second
  // picture on (non-key pictures, audio packets, control messages between them), since every
  // byte of an input is parsed on every run.
  if (live.frames.size() > 1) {
    const auto at = std::search(live.bytes.begin(), live.bytes.end(), live.frames[1].begin(), live.frames[1].end());
    const Bytes rest(at, live.bytes.end());
    Seed("stream_parser", "live-stream", Cat({16}, Prefix(rest, 3072)));
  }

  // Frames of the recording through the decoder (flavour 5, plain mode): a key picture, the
  // non-key one after it, and a dual picture.
  for (size_t i = 0; i < recording.frames.size() && i < 3; ++i)
    Seed("video_decoder", "frame-" + std::to_string(i), Cat({5}, recording.frames[i]));
  for (const Bytes& f : recording.frames)
    if (f.size() > 5 && (f[5] & 0x80)) {
      Seed("video_decoder", "dual-frame", Cat({5}, f));
      break;
    }

  // Audio packets of the recording: decoded and written, with device progress and syncs.
  {
    orvane::stream::RecordingSource source;
    source.OpenMemory(recording.bytes.data(), recording.bytes.size(), 0);
    source.SetVideoFormat(5);
    std::unique_ptr<uint8_t[]> frame(new uint8_t[orvane::stream::kMaxFrameSize]);
    for (int guard = 0; guard < 10000; ++guard) {
      uint32_t n = 0;
      if (!orvane::stream::ReadOrEnd(source, frame.get(), false, &n)) break;
      if (n == 0 || !source.LastFrameIsAudio()) continue;
      const uint8_t length = static_cast<uint8_t>(std::min<uint32_t>(n, 255));
      Bytes ops = {0, 0, length};  // decode `length` bytes
      ops.insert(ops.end(), frame.get(), frame.get() + length);
      ops = Cat(ops, {2, 200, 3, 0, 1, length});  // the device plays on, a sync, the raw bytes
      ops.insert(ops.end(), frame.get(), frame.get() + length);
      Seed("audio_packet", "alaw", ops);
      break;
    }
  }

  // Replies of the recorder and the lookup service.
  const std::string inProgress = orvane::net::BuildControlMessage(orvane::net::kLoginInProgress, {});
  const std::string accepted = orvane::net::BuildControlMessage(orvane::net::kLoginAccepted, {});
  const std::string refused = orvane::net::BuildControlMessage(orvane::net::kLoginRefused, {});
  const Bytes lookup = {0x55, 0xAA, 0x55, 0xAA, 127, 0, 0, 1, 0x91, 0x22};
  Seed("login_reply", "accepted", Cat({static_cast<uint8_t>(inProgress.size() - 1)}, Text(inProgress + accepted)));
  Seed("login_reply", "refused", Cat({63}, Text(refused)));
  Seed("login_reply", "lookup", Cat({0x80 | 9}, lookup));
  Seed("ddns_reply", "reply", lookup);

  // A clip of two 16 x 8 pictures.
  Bytes clip = Text("YUV4MPEG2 W16 H8 F25:1 Ip A1:1 C420jpeg XYSCSS=420JPEG\n");
  for (int f = 0; f < 2; ++f) {
    clip = Cat(clip, Text("FRAME\n"));
    for (int i = 0; i < 16 * 8 * 3 / 2; ++i) clip.push_back(static_cast<uint8_t>(16 + (i * 7 + f * 31) % 220));
  }
  Seed("y4m_reader", "clip", clip);

  // Headers of every picture size (14 and 17 slices, single and dual) for the conversions.
  Seed("picture_conversion", "single-224", {5, 14, 0x30, 0x00, 0x80, 0x10});
  Seed("picture_conversion", "single-272", {5, 17 + 20, 0x30, 0x00, 0x80, 0x10});
  Seed("picture_conversion", "dual-272", {5, 17 + 40, 0x31, 0x98, 0x80, 0x10});

  // Drives: sda with all its texts, nvme0n1 without a block size, loop0 without a device.
  Bytes drives = {0x2F, 18, 3, 0};  // flags, "sda"
  drives = Cat(drives, Cat({8}, Text("2000000\n")));
  drives = Cat(drives, Cat({2}, Text("0\n")));
  drives = Cat(drives, Cat({4}, Text("512\n")));
  drives = Cat(drives, Cat({0x63, 13, 21, 12, 4, 26, 13, 27}, Cat({6}, Text("81920\n"))));  // "nvme0n1"
  drives = Cat(drives, {0x40, 11, 14, 14, 15, 26});                                            // "loop0"
  Seed("drive_list", "disks", drives);

  // A settings file as the viewer writes one, with a comment and a line it cannot read.
  Seed("profile_file", "settings",
       Text("[Settings]\r\nIP=192.168.0.20\r\nPort=8841\r\n; kept by hand\r\n[Window]\r\nLeft=-12\r\nnot a key\r\n"));

  return gFailed ? 1 : 0;
}
