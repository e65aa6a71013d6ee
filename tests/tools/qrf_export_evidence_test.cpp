// qrf export of several channels as evidence, read back with FFmpeg's tools and our own
// listings: the files any player opens carry the recorder's clock (creation time and a
// subtitle per picture), the split view holds each channel's picture, the native copy holds the
// span's frames, the manifest proves it all and `qrf verify` notices one changed byte; an
// interrupted export leaves nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "avi/ffmpeg_tools.h"
#include "evidence/manifest.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

// Whether qrf was built with the viewer's drawing (--mosaic, --burn-time): not in builds
// without the viewer, such as the sanitizer builds of the core.
#ifdef ORVANE_QRF_DRAWS
constexpr bool kQrfDraws = true;
#else
constexpr bool kQrfDraws = false;
#endif

namespace fs = std::filesystem;
const std::string kQrf = ORVANE_QRF_PATH;

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> f;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    f.push_back(line.substr(start, tab - start));
  f.push_back(line.substr(start));
  return f;
}

// The recording as our listings tell it: each shown picture's channel and recorded time.
struct Listing {
  struct Picture {
    int channel;
    std::string time;  // "YYYY-MM-DD HH:MM:SS"
    uint64_t index;    // decode's frame index
    std::string line;  // the framemd5 line
  };
  std::vector<Picture> pictures;
  std::map<int, std::vector<Picture>> byChannel;
};

Listing List(const std::string& rec, const std::vector<std::string>& range) {
  std::vector<std::string> frames = {kQrf, "frames", rec}, decode = {kQrf, "decode", rec, "--framemd5"};
  frames.insert(frames.end(), range.begin(), range.end());
  decode.insert(decode.end(), range.begin(), range.end());
  std::vector<std::string> videoTimes;
  for (const auto& l : Lines(RunCommand(frames).out)) {
    const auto f = Fields(l);
    if (f.at(1) == "video") videoTimes.push_back(f.at(6));
  }
  Listing out;
  for (const auto& l : Lines(RunCommand(decode).out)) {
    const auto f = Fields(l);
    if (f.at(1) == "-") continue;
    const uint64_t index = std::stoull(f[0]);
    Listing::Picture p{std::stoi(f[1]), videoTimes.at(index), index, l};
    out.pictures.push_back(p);
    out.byChannel[p.channel].push_back(p);
  }
  return out;
}

std::string IsoUtc(const std::string& time) {  // qrf prints times in local standard time: UTC here
  return time.substr(0, 10) + "T" + time.substr(11) + ".000000Z";
}

class QrfExportEvidence : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ffmpeg_.Available()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    // Recorded times are local standard time; with UTC they are also the files' UTC times.
    setenv("TZ", "UTC", 1);
    ffprobe_ = FindProgram("ffprobe");
    ffmpegPath_ = FindProgram("ffmpeg");
  }
  std::string Synth(const std::string& name, std::vector<std::string> options) {
    const std::string path = dir_.File(name);
    std::vector<std::string> argv = {kQrf, "synth", "--out", path};
    argv.insert(argv.end(), options.begin(), options.end());
    EXPECT_EQ(RunCommand(argv).exitCode, 0);
    return path;
  }
  std::string Probe(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {ffprobe_, "-v", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv).out;
  }
  // The subtitle cues' texts, in order, with any markup a reader adds taken off.
  std::vector<std::string> Cues(const std::string& file) {
    std::vector<std::string> texts;
    for (auto line :
         Lines(RunCommand({ffmpegPath_, "-v", "error", "-i", file, "-map", "0:s", "-f", "srt", "-"}).out)) {
      for (size_t lt; (lt = line.find('<')) != std::string::npos;)
        line.erase(lt, line.find('>', lt) - lt + 1);
      if (line.size() == 19 && line[4] == '-' && line[13] == ':') texts.push_back(line);
    }
    return texts;
  }
  // Where a stream ends: its last packet's time plus its length, as the packets say (a
  // container's own duration field may be missing or cover every stream).
  double End(const std::string& file, const char* stream) {
    double end = -1;
    // AVI gives its packets decoding times only.
    for (const auto& line : Lines(Probe({"-select_streams", stream, "-show_entries",
                                         "packet=dts_time,duration_time", "-of", "csv=p=0", file}))) {
      const size_t comma = line.find(',');
      if (comma == std::string::npos || line.substr(0, comma) == "N/A" || line.substr(comma + 1) == "N/A")
        continue;
      end = std::max(end, std::stod(line.substr(0, comma)) + std::stod(line.substr(comma + 1)));
    }
    return end;
  }

  FfmpegTools ffmpeg_;
  TempDir dir_;
  std::string ffprobe_, ffmpegPath_;
};

TEST_F(QrfExportEvidence, EachContainerCarriesTheRecordedClockAndTheSound) {
  const std::string rec = Synth("rec.QRF", {"--channels", "4", "--seconds", "3"});
  const std::vector<std::string> span = {"--from", "2026-01-01 00:00:01", "--to", "2026-01-01 00:00:02"};
  const Listing listed = List(rec, span);
  struct Case {
    std::string container;  // of the files
    std::string subtitle;   // codec of the subtitle track; empty: none
    std::string audio;
  };
  for (const Case& c : std::vector<Case>{
           {"mkv", "subrip", "pcm_alaw"}, {"mp4", "mov_text", "aac"}, {"avi", "", "pcm_alaw"}}) {
    SCOPED_TRACE(c.container);
    const std::string folder = dir_.File("out-" + c.container);
    std::vector<std::string> argv = {kQrf,    "export", rec,           "--channels", "0,2-3",
                                     "--out", folder,   "--container", c.container};
    argv.insert(argv.end(), span.begin(), span.end());
    const CommandResult r = RunCommand(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (int channel : {0, 2, 3}) {
      SCOPED_TRACE(channel);
      const auto& pictures = listed.byChannel.at(channel);
      std::string name = pictures.front().time;
      for (char& ch : name) ch = ch == ' ' ? '_' : ch == ':' ? '-' : ch;
      char prefix[16];
      std::snprintf(prefix, sizeof prefix, "ch%02d_", channel + 1);
      const std::string file = folder + "/" + prefix + name + "." + c.container;
      ASSERT_TRUE(fs::exists(file)) << r.out;

      const auto streams = ffmpeg_.Streams(file);
      ASSERT_EQ(streams.size(), c.subtitle.empty() ? 2u : 3u);
      EXPECT_EQ(streams[0].at("codec_type"), "video");
      EXPECT_EQ(streams[1].at("codec_name"), c.audio);
      if (!c.subtitle.empty()) {
        EXPECT_EQ(streams[2].at("codec_name"), c.subtitle);
        // One cue per picture: the first and last show the recorded times of the first and last.
        const auto cues = Cues(file);
        ASSERT_EQ(cues.size(), pictures.size());
        EXPECT_EQ(cues.front(), pictures.front().time);
        EXPECT_EQ(cues.back(), pictures.back().time);
        EXPECT_EQ(Probe({"-show_entries", "format_tags=creation_time", "-of", "default=nw=1:nk=1", file}),
                  IsoUtc(pictures.front().time) + "\n");
      }
      // Picture and sound last as long as each other and as the span's playback (about a
      // second), to within a frame (and AAC's one block).
      const auto rate = streams[0].at("r_frame_rate");
      const double frame = 1.0 / std::stod(rate.substr(0, rate.find('/')));
      const double video = End(file, "v"), audio = End(file, "a");
      ASSERT_GT(video, 0.5);
      EXPECT_LT(video, 3.0);
      EXPECT_LE(std::fabs(video - audio), frame + (c.audio == "aac" ? 1024 / 16000.0 : 0) + 1e-6)
          << video << " against " << audio;
    }
  }
}

TEST_F(QrfExportEvidence, TheSplitViewHoldsEachChannelsPictureInItsCell) {
  if (!kQrfDraws) GTEST_SKIP() << "qrf is built without the viewer's drawing here";
  const std::string rec = Synth("rec.QRF", {"--channels", "4", "--seconds", "2"});
  const std::string out = dir_.File("mosaic.mkv");
  // Uncompressed, so that the cells can be compared byte for byte.
  const CommandResult r =
      RunCommand({kQrf, "export", rec, "--all", "--mosaic", "--codec", "uncompressed", "--out", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto streams = ffmpeg_.Streams(out);
  ASSERT_EQ(streams.size(), 3u);
  const std::string video = ffmpeg_.DecodeBgr24(out);
  const int W = 640, H = 544;
  const size_t frameBytes = size_t{W} * H * 3;
  ASSERT_GE(video.size(), frameBytes);
  ASSERT_EQ(video.size() % frameBytes, 0u);
  const char* last = video.data() + video.size() - frameBytes;

  // The last frame shows each channel's last picture, stretched into its cell of the 2 x 2 split.
  const std::string bmps = dir_.File("bmp");
  ASSERT_EQ(RunCommand({kQrf, "decode", rec, "--out", bmps}).exitCode, 0);
  const Listing listed = List(rec, {});
  for (int channel = 0; channel < 4; ++channel) {
    SCOPED_TRACE(channel);
    const auto& p = listed.byChannel.at(channel).back();
    char name[64];
    std::snprintf(name, sizeof name, "/%06llu-ch%02d.bmp", static_cast<unsigned long long>(p.index), channel);
    const std::string bmp = ReadAll(bmps + name);
    ASSERT_GT(bmp.size(), 54u);
    int32_t pw, ph;
    uint32_t offset;
    std::memcpy(&offset, bmp.data() + 10, 4);
    std::memcpy(&pw, bmp.data() + 18, 4);
    std::memcpy(&ph, bmp.data() + 22, 4);
    const int cw = W / 2, ch = H / 2, left = (channel % 2) * cw, top = (channel / 2) * ch;
    int differing = 0;
    // Below the label, which covers the cell's top lines.
    for (int y = 24; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        const int sx = (2 * x + 1) * pw / (2 * cw), sy = (2 * y + 1) * ph / (2 * ch);
        const char* want = bmp.data() + offset + (static_cast<size_t>(ph - 1 - sy) * pw + sx) * 3;
        const char* got = last + (static_cast<size_t>(top + y) * W + left + x) * 3;
        differing += std::memcmp(want, got, 3) != 0;
      }
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(QrfExportEvidence, BurntInTimeIsDrawnAsTheViewersLabel) {
  if (!kQrfDraws) GTEST_SKIP() << "qrf is built without the viewer's drawing here";
  const std::string rec = Synth("rec.QRF", {"--channels", "1", "--seconds", "1", "--no-dual"});
  const std::string plain = dir_.File("plain.mkv"), burnt = dir_.File("burnt.mkv");
  ASSERT_EQ(
      RunCommand({kQrf, "export", rec, "--channel", "0", "--codec", "uncompressed", "--out", plain}).exitCode,
      0);
  const CommandResult r = RunCommand(
      {kQrf, "export", rec, "--channel", "0", "--codec", "uncompressed", "--burn-time", "--out", burnt});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string a = ffmpeg_.DecodeBgr24(plain), b = ffmpeg_.DecodeBgr24(burnt);
  ASSERT_EQ(a.size(), b.size());
  const int W = 640;
  const size_t frameBytes = size_t{W} * 544 * 3;
  // In the label's place the text's light yellow (255, 255, 128) appears; it is nowhere in the
  // plain frame.
  auto yellow = [&](const std::string& v, int y0, int y1) {
    int n = 0;
    const char* f = v.data() + v.size() - frameBytes;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < W; ++x) {
        const auto* p = reinterpret_cast<const uint8_t*>(f + (static_cast<size_t>(y) * W + x) * 3);
        n += p[0] == 128 && p[1] == 255 && p[2] == 255;
      }
    return n;
  };
  EXPECT_GT(yellow(b, 0, 24), 50);
  EXPECT_EQ(yellow(b, 24, 544), 0);
  EXPECT_EQ(yellow(a, 0, 544), 0);
}

TEST_F(QrfExportEvidence, NativeCopyManifestAndVerify) {
  const std::string rec = Synth("rec.QRF", {"--channels", "4", "--seconds", "3"});
  const std::vector<std::string> span = {"--from", "2026-01-01 00:00:01", "--to", "2026-01-01 00:00:02"};
  const std::string out = dir_.File("one.mp4");
  std::vector<std::string> argv = {kQrf, "export", rec, "--channel", "1", "--native", "--out", out};
  argv.insert(argv.end(), span.begin(), span.end());
  const CommandResult r = RunCommand(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string native = dir_.File("one.QRF"), manifestPath = dir_.File("one.manifest.json");
  ASSERT_TRUE(fs::exists(native));
  ASSERT_TRUE(fs::exists(manifestPath));

  // The copy holds, in order, every frame the span lists (whole blocks: maybe a few more).
  auto frames = [&](const std::vector<std::string>& a) {
    std::vector<std::string> argv2 = {kQrf, "frames"};
    argv2.insert(argv2.end(), a.begin(), a.end());
    std::vector<std::string> keys;
    for (const auto& l : Lines(RunCommand(argv2).out)) {
      const auto f = Fields(l);
      keys.push_back(f.at(1) + " " + f.at(3) + " " + f.at(7));
    }
    return keys;
  };
  std::vector<std::string> want = {rec};
  want.insert(want.end(), span.begin(), span.end());
  const auto spanFrames = frames(want), copyFrames = frames({native});
  ASSERT_FALSE(spanFrames.empty());
  EXPECT_NE(std::search(copyFrames.begin(), copyFrames.end(), spanFrames.begin(), spanFrames.end()),
            copyFrames.end());
  EXPECT_LE(copyFrames.size(), spanFrames.size() + 40);

  // The manifest: what was exported from what.
  evidence::Manifest m;
  std::string error;
  ASSERT_TRUE(evidence::ReadManifest(manifestPath, &m, &error)) << error;
  EXPECT_EQ(m.schema, 1);
  EXPECT_EQ(m.sourcePath, fs::canonical(rec).string());
  EXPECT_EQ(m.sourceSize, fs::file_size(rec));
  EXPECT_EQ(m.from, "2026-01-01 00:00:01");
  EXPECT_NE(m.commandLine.find("--native"), std::string::npos);
  ASSERT_EQ(m.outputs.size(), 2u);
  const auto& video = m.outputs[0];
  EXPECT_EQ(video.path, "one.mp4");
  EXPECT_EQ(video.size, fs::file_size(out));
  const auto sum = Lines(RunCommand({"sha256sum", out}).out);
  ASSERT_FALSE(sum.empty());
  EXPECT_EQ(video.sha256, sum[0].substr(0, 64));
  const Listing listed = List(rec, span);
  std::vector<std::string> lines;
  for (const auto& p : listed.byChannel.at(1)) lines.push_back(p.line);
  EXPECT_EQ(video.pictureMd5, lines);
  EXPECT_EQ(video.firstTime, listed.byChannel.at(1).front().time);
  EXPECT_EQ(video.lastTime, listed.byChannel.at(1).back().time);
  EXPECT_EQ(video.channels, std::vector<int>{1});
  EXPECT_EQ(m.outputs[1].kind, "native");
  EXPECT_EQ(m.outputs[1].pictureMd5, Lines(RunCommand({kQrf, "decode", native, "--framemd5"}).out));

  // Verify holds, then notices one changed byte of either output, naming it.
  const CommandResult good = RunCommand({kQrf, "verify", manifestPath});
  EXPECT_EQ(good.exitCode, 0) << good.out << good.err;
  EXPECT_EQ(Lines(good.out).size(), 2u);
  for (const std::string& victim : {out, native}) {
    SCOPED_TRACE(victim);
    const std::string before = ReadAll(victim);
    std::string changed = before;
    changed[changed.size() / 2 + 100] ^= 0x01;
    WriteText(victim, changed);
    const CommandResult bad = RunCommand({kQrf, "verify", manifestPath});
    EXPECT_EQ(bad.exitCode, 1);
    int failing = 0;
    for (const auto& l : Lines(bad.out)) failing += Fields(l).at(1) != "ok";
    EXPECT_EQ(failing, 1) << bad.out;
    EXPECT_NE(bad.out.find(victim + "\tSHA-256 differs"), std::string::npos) << bad.out;
    if (victim == native) {
      EXPECT_NE(bad.out.find("pictures differ"), std::string::npos) << bad.out;
    }
    WriteText(victim, before);
  }
  // A manifest that cannot be read.
  WriteText(dir_.File("bad.json"), "{\"schema\": 1, \"outputs\": [");
  EXPECT_EQ(RunCommand({kQrf, "verify", dir_.File("bad.json")}).exitCode, 2);
  EXPECT_EQ(RunCommand({kQrf, "verify", dir_.File("none.json")}).exitCode, 2);
}

TEST_F(QrfExportEvidence, NativeCopyOfADiskOpensAsAFile) {
  // An image of a recorder's disk that wrapped around: the newest third of the recording
  // overwrote the start, the older two thirds follow, and every byte pair is swapped as a disk
  // stores it.
  const std::string rec = Synth("rec.QRF", {"--channels", "2", "--seconds", "6", "--no-dual"});
  const std::string bytes = ReadAll(rec);
  constexpr size_t kBlock = 4096;
  const size_t blocks = bytes.size() / kBlock, older = blocks * 2 / 3;
  std::string image = bytes.substr(older * kBlock, (blocks - older) * kBlock) + bytes.substr(0, older * kBlock);
  for (size_t i = 0; i + 1 < image.size(); i += 2) std::swap(image[i], image[i + 1]);
  const std::string disk = dir_.File("disk.img");
  WriteText(disk, image);

  // A span from the older part across the seam: reading ends at the disk's end, and the export
  // says where the rest is. A span in the newer part at the disk's start: reading ends at the
  // seam, where the clock goes back before the span.
  struct Span {
    std::string from, to, last, said;
  };
  const std::vector<Span> spans = {
      {"2026-01-01 00:00:02", "2026-01-01 00:00:05", "2026-01-01 00:00:03",
       "qrf: the disk goes on at its start with later pictures of the span, from 2026-01-01 00:00:04 (the "
       "recorder wrapped around); they are not in this export: export them with --from '2026-01-01 00:00:04'\n"},
      {"2026-01-01 00:00:04", "2026-01-01 00:00:05", "2026-01-01 00:00:05", ""}};
  for (const Span& span : spans) {
    SCOPED_TRACE(span.from);
    const CommandResult r = RunCommand({kQrf, "export", disk, "--disk", "--channel", "0", "--native", "--from",
                                        span.from, "--to", span.to, "--out", dir_.File("d.mkv")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, span.said);
    // Read without --disk, the copy holds, in order, every frame the disk lists for the span,
    // and a few more at either end (it is whole blocks).
    auto listing = [&](std::vector<std::string> argv) {
      std::vector<std::string> keys;
      for (const auto& l : Lines(RunCommand(argv).out)) keys.push_back(Fields(l).at(7));
      return keys;
    };
    const auto fromDisk = listing({kQrf, "frames", disk, "--disk", "--from", span.from, "--to", span.to});
    const auto copy = listing({kQrf, "frames", dir_.File("d.QRF")});
    ASSERT_GT(fromDisk.size(), 100u);
    EXPECT_NE(std::search(copy.begin(), copy.end(), fromDisk.begin(), fromDisk.end()), copy.end());
    EXPECT_LT(copy.size(), fromDisk.size() + 100);
    evidence::Manifest m;
    std::string error;
    ASSERT_TRUE(evidence::ReadManifest(dir_.File("d.manifest.json"), &m, &error)) << error;
    ASSERT_FALSE(m.outputs.empty());
    EXPECT_EQ(m.outputs[0].firstTime, span.from);
    EXPECT_EQ(m.outputs[0].lastTime, span.last);
    EXPECT_EQ(RunCommand({kQrf, "verify", dir_.File("d.manifest.json")}).exitCode, 0);
    for (const char* f : {"d.mkv", "d.QRF", "d.manifest.json"}) fs::remove(dir_.File(f));
  }
}

TEST_F(QrfExportEvidence, InterruptedExportLeavesNothing) {
  const std::string rec = Synth("rec.QRF", {"--channels", "16", "--seconds", "5"});
  const std::string folder = dir_.File("new/folder");
  const std::string err = dir_.File("err");
  std::vector<std::string> argv = {kQrf,   "export",   rec,         "--all", "--out",
                                   folder, "--native", "--threads", "1"};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, kQrf.c_str(), &actions, nullptr, args.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Interrupted once its files are being written.
  bool writing = false;
  for (int i = 0; i < 3000 && !writing; ++i) {
    std::error_code ec;
    if (fs::is_directory(folder, ec))
      for (const auto& e : fs::directory_iterator(folder, ec))
        writing = writing || fs::file_size(e.path(), ec) > 0;
    if (!writing) usleep(10000);
  }
  EXPECT_TRUE(writing);
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadAll(err), "qrf: interrupted; nothing kept\n");
  // The folders it made went too; only the recording is left.
  EXPECT_FALSE(fs::exists(dir_.File("new")));
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir_.Path()))
    entries += e.path().filename() != "rec.QRF" && e.path().filename() != "err";
  EXPECT_EQ(entries, 0);
}

}  // namespace
}  // namespace orvane::test
