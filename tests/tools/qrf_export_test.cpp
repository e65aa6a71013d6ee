// qrf export from the outside: the AVI file as FFmpeg sees it. Every picture of the channel is
// in the file, stretched where its size differs, at the time playback shows it; the video lasts
// as long as playback; a failed export says why and leaves no file behind.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "stream/block_header.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "avi/ffmpeg_tools.h"

namespace orvane::test {
namespace {

const std::string kQrf = ORVANE_QRF_PATH;

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> f;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) f.push_back(line.substr(start, tab - start));
  f.push_back(line.substr(start));
  return f;
}

// A picture as qrf decode --out writes it: 24-bit BMP, bottom-up.
struct Bgr {
  int width = 0, height = 0;
  std::string bottomUp;
  // Pixel (x, y), y from the top.
  const char* At(int x, int y) const { return bottomUp.data() + (static_cast<size_t>(height - 1 - y) * width + x) * 3; }
};
Bgr ReadBmp(const std::string& path) {
  const std::string b = ReadAll(path);
  Bgr p;
  if (b.size() < 54) return p;
  uint32_t offset;
  int32_t w, h;
  std::memcpy(&offset, b.data() + 10, 4);
  std::memcpy(&w, b.data() + 18, 4);
  std::memcpy(&h, b.data() + 22, 4);
  p.width = w;
  p.height = h;
  p.bottomUp = b.substr(offset, static_cast<size_t>(w) * h * 3);  // rows of 960 or 1920 bytes: no padding
  return p;
}

// Playback's clock, worked out from the listings: a video frame takes (gap + 1) frame intervals
// in whole milliseconds, the interval set by the height of the last decoded picture; sound
// takes no time.
struct Expected {
  struct Picture {
    uint64_t dueMs;
    std::string file;  // its BMP
    int width, height;
  };
  std::vector<Picture> pictures;
  uint64_t durationMs = 0;
  uint64_t audioBytes = 0;
};

Expected WorkOut(const std::string& rec, int channel, const std::string& bmpDir) {
  Expected e;
  const auto frames = Lines(RunCommand({kQrf, "frames", rec}).out);
  const auto decoded = Lines(RunCommand({kQrf, "decode", rec, "--framemd5"}).out);
  EXPECT_EQ(RunCommand({kQrf, "decode", rec, "--out", bmpDir}).exitCode, 0);
  std::map<uint64_t, std::vector<std::vector<std::string>>> byIndex;
  for (const auto& l : decoded) byIndex[std::stoull(Split(l)[0])].push_back(Split(l));
  int interval = 33333;
  uint64_t video = 0;
  for (const auto& l : frames) {
    const auto f = Split(l);
    if (f[1] == "audio") {
      if (f[2] == "0") e.audioBytes += std::stoull(f[3]);
      continue;
    }
    for (const auto& d : byIndex[video]) {
      if (d[1] == "-") continue;  // rejected
      const int w = std::stoi(d[2]), h = std::stoi(d[2].substr(d[2].find('x') + 1));
      interval = h == 224 ? 16666 : 12500;
      if (std::stoi(d[1]) == channel) {
        char name[64];
        std::snprintf(name, sizeof name, "/%06llu-ch%02d.bmp", static_cast<unsigned long long>(video), channel);
        e.pictures.push_back({e.durationMs, bmpDir + name, w, h});
      }
    }
    e.durationMs += static_cast<uint32_t>(std::stoi(f[4]) + 1) * static_cast<uint32_t>(interval) / 1000;
    ++video;
  }
  return e;
}

// Whether AVI frame `frame` (top-down BGR of W x 2H from FFmpeg) shows `picture` stretched to
// W x H by the pixel under each centre: its odd rows are the picture's lines, row 0 is black.
bool Shows(const char* frame, int W, int H, const Bgr& picture) {
  for (int x = 0; x < 3 * W; ++x)
    if (frame[x] != 0) return false;
  for (int k = 0; k < H; ++k) {
    const char* row = frame + static_cast<size_t>(1 + 2 * k) * 3 * W;
    const int sy = static_cast<int>((2 * k + 1) * int64_t{picture.height} / (2 * H));
    for (int x = 0; x < W; ++x) {
      const int sx = static_cast<int>((2 * x + 1) * int64_t{picture.width} / (2 * W));
      if (std::memcmp(row + 3 * x, picture.At(sx, sy), 3) != 0) return false;
    }
  }
  return true;
}

class QrfExport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ffmpeg_.Available()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  }
  std::string Synth(const std::string& name, std::vector<std::string> options) {
    const std::string path = dir_.File(name);
    std::vector<std::string> argv = {kQrf, "synth", "--out", path};
    argv.insert(argv.end(), options.begin(), options.end());
    EXPECT_EQ(RunCommand(argv).exitCode, 0);
    return path;
  }

  FfmpegTools ffmpeg_;
  TempDir dir_;
};

TEST_F(QrfExport, EveryPictureAtItsPlaybackTimeForTheWholeRecording) {
  // Recordings with dual halves, with 224 and 272 lines mixed, with block gaps of 0, 1 and 3,
  // with and without sound.
  const std::string mixed = dir_.File("mixed.QRF");
  {
    const std::string a = Synth("a.QRF", {"--channels", "2", "--seconds", "1", "--height", "224", "--audio", "0"});
    const std::string b = Synth("b.QRF", {"--channels", "2", "--seconds", "1", "--height", "272", "--audio", "0"});
    std::string all = ReadAll(a) + ReadAll(b) + ReadAll(a);
    // Blocks written with a gap of 0.
    for (size_t at = 0; at + stream::kBlockSize <= all.size(); at += stream::kBlockSize) {
      auto* h = reinterpret_cast<uint8_t*>(all.data() + at);
      const stream::BlockHeader old = stream::ParseBlockHeader(h, false);
      stream::WriteBlockHeader(h, old.time, old.channelMask, 0, false);
    }
    WriteText(mixed, all);
  }
  struct Case {
    std::string name, rec;
    int channel;
    bool stretched;
    bool sound;  // the recorder's sound, as long as playback
  };
  const std::vector<Case> cases = {
      {"dual halves, gap 1, sound", Synth("dual.QRF", {"--channels", "4", "--seconds", "2"}), 2, true, true},
      // Where two recordings meet, the padding of one runs into a packet of "sound".
      {"224 and 272 lines, gap 0, no sound", mixed, 1, true, false},
      {"gap 3, sound", Synth("gap3.QRF", {"--channels", "2", "--seconds", "2", "--gap", "3", "--no-dual"}), 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bmps = dir_.File(c.name.substr(0, 4) + "-bmp");
    const Expected e = WorkOut(c.rec, c.channel, bmps);
    ASSERT_FALSE(e.pictures.empty());
    const std::string avi = dir_.File("out.avi");
    const CommandResult r =
        RunCommand({kQrf, "export", c.rec, "--channel", std::to_string(c.channel), "--out", avi, "--codec", "uncompressed"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto summary = Split(Lines(r.out).at(0));
    ASSERT_EQ(summary.size(), 8u) << r.out;
    const int W = std::stoi(summary[2]), H = std::stoi(summary[2].substr(summary[2].find('x') + 1)) / 2;
    const uint64_t frames = std::stoull(summary[3]);
    const int rate = std::stoi(summary[4]);
    EXPECT_EQ(summary[5], std::to_string(e.pictures.size()) + " pictures");
    int stretched = 0;
    for (const auto& p : e.pictures) stretched += p.width != W || p.height != H;
    EXPECT_EQ(summary[6], std::to_string(stretched) + " stretched");
    EXPECT_EQ(stretched > 0, c.stretched);
    EXPECT_EQ(summary[7], std::to_string(e.audioBytes) + " audio bytes");

    // What FFmpeg reads: the frame count and rate, the sound, and a video as long as playback.
    const auto streams = ffmpeg_.Streams(avi);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("nb_frames"), std::to_string(frames));
    EXPECT_EQ(streams[0].at("r_frame_rate"), std::to_string(rate) + "/1");
    const double videoSeconds = double(frames) / rate, playbackSeconds = e.durationMs / 1000.0;
    const double oneFrame = 1.0 / rate + 1e-9;
    EXPECT_LE(std::fabs(videoSeconds - playbackSeconds), oneFrame) << videoSeconds << " s against " << playbackSeconds;
    EXPECT_EQ(ffmpeg_.AudioBytes(avi).size(), e.audioBytes);
    if (c.sound) {  // 16000 A-law bytes a second
      EXPECT_LE(std::fabs(e.audioBytes / 16000.0 - videoSeconds), oneFrame);
    }

    // Every picture shows from a frame within one frame of its time, in order, black before the
    // first; and every frame shows the picture due then.
    const std::string video = ffmpeg_.DecodeBgr24(avi);
    const size_t frameBytes = static_cast<size_t>(W) * 2 * H * 3;
    ASSERT_EQ(video.size(), frames * frameBytes);
    std::vector<Bgr> pictures;
    for (const auto& p : e.pictures) pictures.push_back(ReadBmp(p.file));
    size_t shown = 0;  // pictures that have appeared
    for (uint64_t f = 0; f < frames; ++f) {
      const char* frame = video.data() + f * frameBytes;
      if (shown < pictures.size() && Shows(frame, W, H, pictures[shown])) {
        const uint64_t due = e.pictures[shown].dueMs;
        EXPECT_GE(f, due * rate / 1000) << "picture " << shown << " early at frame " << f;
        EXPECT_LT(f * 1000, due * rate + 1000) << "picture " << shown << " late at frame " << f;
        ++shown;
      } else if (shown == 0) {
        EXPECT_TRUE(std::all_of(frame, frame + frameBytes, [](char b) { return b == 0; })) << "frame " << f << " before the first picture";
      } else {
        EXPECT_TRUE(Shows(frame, W, H, pictures[shown - 1])) << "frame " << f << " repeats picture " << shown - 1;
      }
    }
    EXPECT_EQ(shown, pictures.size());
  }
}

TEST_F(QrfExport, FailuresSayWhyAndLeaveNoFile) {
  const std::string rec = Synth("rec.QRF", {"--channels", "2", "--seconds", "1", "--no-dual"});
  const std::string before = ReadAll(rec);

  // The output is the input: refused, the recording untouched.
  const CommandResult self = RunCommand({kQrf, "export", rec, "--channel", "0", "--out", rec});
  EXPECT_EQ(self.exitCode, 2);
  EXPECT_EQ(Lines(self.err).size(), 1u) << self.err;
  EXPECT_EQ(ReadAll(rec), before);

  // No such folder; a device that is always full; a full standard output.
  const CommandResult folder = RunCommand({kQrf, "export", rec, "--channel", "0", "--out", dir_.File("no/such/x.avi")});
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_EQ(Lines(folder.err), std::vector<std::string>{"qrf: cannot create " + dir_.File("no/such/x.avi") + ": " +
                                                         std::strerror(ENOENT)});
  const CommandResult full = RunCommand({kQrf, "export", rec, "--channel", "0", "--out", "/dev/full"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(Lines(full.err).size(), 1u) << full.err;
  EXPECT_NE(full.err.find(std::strerror(ENOSPC)), std::string::npos) << full.err;
  EXPECT_TRUE(full.out.empty());
  const std::string avi = dir_.File("ok.avi");
  const CommandResult out =
      RunCommand({"/bin/sh", "-c", "'" + kQrf + "' export '" + rec + "' --channel 0 --out '" + avi + "' >/dev/full"});
  EXPECT_EQ(out.exitCode, 1);
  EXPECT_EQ(Lines(out.err).size(), 1u) << out.err;

  // Nothing else is left in the folder by any of these.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
    EXPECT_TRUE(entry.path().extension() != ".avi" || entry.path() == avi) << entry.path();

  // Nothing to export.
  const CommandResult none = RunCommand({kQrf, "export", rec, "--channel", "9", "--out", dir_.File("x.avi")});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(Lines(none.err).size(), 1u) << none.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("x.avi")));
  for (const auto& args : std::vector<std::vector<std::string>>{{"export", rec, "--out", dir_.File("x.avi")},
                                                                 {"export", rec, "--channel", "0"},
                                                                 {"export", rec, "--channel", "16", "--out", "x.avi"},
                                                                 {"export", rec, "--channel", "0", "--out", "x.avi",
                                                                  "--codec", "nope"}}) {
    std::vector<std::string> argv = {kQrf};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_EQ(RunCommand(argv).exitCode, 2);
  }
}

TEST_F(QrfExport, AFullFileSystemEndsInAWholeFileOrNone) {
  const std::string rec = Synth("rec.QRF", {"--channels", "2", "--seconds", "1", "--no-dual"});
  const std::string mnt = dir_.File("mnt");
  std::filesystem::create_directory(mnt);
  // From far too small, through a file whose index no longer fits, to enough room.
  bool mounted = false;
  for (const char* size : {"64k", "200k", "260k", "300k", "400k", "4m"}) {
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0) break;
    mounted = true;
    SCOPED_TRACE(size);
    const std::string avi = mnt + "/x.avi";
    const CommandResult r = RunCommand({kQrf, "export", rec, "--channel", "0", "--out", avi, "--codec", "mjpeg"});
    if (r.exitCode == 0) {
      const auto streams = ffmpeg_.Streams(avi);
      ASSERT_EQ(streams.size(), 2u);
      EXPECT_EQ(streams[0].at("nb_frames") + " frames", Split(Lines(r.out).at(0))[3]);
    } else {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
      EXPECT_NE(r.err.find(std::strerror(ENOSPC)), std::string::npos) << r.err;
      EXPECT_TRUE(r.out.empty());
      EXPECT_TRUE(std::filesystem::is_empty(mnt));
    }
    ::umount(mnt.c_str());
  }
  if (!mounted) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
}

}  // namespace
}  // namespace orvane::test
