// qrf decode: decodes a recording's pictures as forward playback does, printing one md5 line
// per shown picture or writing the pictures as BMP files.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "codec/bmp_file.h"
#include "codec/colour_convert.h"
#include "codec/dual_picture.h"
#include "codec/video_decoder.h"
#include "command.h"
#include "net/md5.h"
#include "source_options.h"

namespace qrf {
namespace {

using namespace orvane;

constexpr uint32_t kPictureBufferSize = 414720;

// Picks the transform and checks the output folder, then reads the recording forward within the
// time range. Each video frame is parsed, tested for a picture and decoded, and every picture it
// shows goes to `show`. A bad source or folder gives kExitUsage; a failed stdout flush or any
// failed BMP write gives kExitFailure.
int RunDecode(const std::vector<std::string>& argv) {
  std::vector<std::string> valued = kSourceValued, flags = kSourceFlags;
  valued.insert(valued.end(), {"idct", "out"});
  valued.insert(valued.end(), kRangeValued.begin(), kRangeValued.end());
  flags.push_back("framemd5");
  const Args args(argv, valued, flags);
  const SourceOptions options = ParseSourceOptions(args);
  const TimeRange range = ParseTimeRange(args);
  const bool md5Lines = args.Has("framemd5");
  const auto outDir = args.Get("out");
  // Exactly one of the two outputs: both or neither is a usage error.
  if (md5Lines == outDir.has_value()) throw UsageError{"give one of --framemd5 and --out DIR"};

  // The portable transform by default, so that the lines are the same on every machine.
  codec::IdctKind idct = codec::IdctKind::Portable;
  if (auto name = args.Get("idct")) {
    if (*name == "auto") {
      // "auto" takes whatever SelectDecoder chooses on this machine, so the md5 lines may then
      // differ between machines.
      idct = codec::SelectDecoder();
    } else {
      auto kind = codec::IdctKindFromName(*name);
      if (!kind) throw UsageError{"unknown --idct " + *name + " (portable, sse2, auto, ...)"};
      // A name can be known yet not built in; that ends with kExitUsage and its own message
      // instead of the usage text.
      if (codec::IdctFunction(*kind) == nullptr) {
        Complain("this build has no " + *name + " transform");
        return kExitUsage;
      }
      idct = *kind;
    }
  }
  if (outDir) {
    std::error_code ec;
    // The error_code overload reports instead of throwing, and the is_directory check also catches
    // an existing path that is a file.
    std::filesystem::create_directories(*outDir, ec);
    if (ec || !std::filesystem::is_directory(*outDir)) {
      Complain(*outDir + ": cannot create the folder");
      return kExitUsage;
    }
  }

  auto source = std::make_unique<stream::RecordingSource>();
  if (!OpenSource(options, *source)) return kExitUsage;
  auto decoder = std::make_unique<codec::VideoDecoder>();
  decoder->Init(options.format);
  decoder->SetIdct(idct);

  // The buffers are allocated once and reused for every frame; picture and both halves start
  // zero-filled.
  std::unique_ptr<uint8_t[]> frame(new uint8_t[stream::kMaxFrameSize]);
  std::unique_ptr<uint8_t[]> picture(new uint8_t[kPictureBufferSize]());
  std::unique_ptr<uint8_t[]> halfA(new uint8_t[codec::kHalfPictureSize]());
  std::unique_ptr<uint8_t[]> halfB(new uint8_t[codec::kHalfPictureSize]());
  std::unique_ptr<uint8_t[]> bgr(new uint8_t[640 * 288 * 3]);

  uint64_t index = 0;
  int written = 0;
  bool writeFailed = false;
  // All pictures from one frame share the same index, and the channel tells them apart in both the
  // md5 lines and the file names.
  auto show = [&](int channel, const uint8_t* pic, int w, int h) {
    if (md5Lines) {
      std::printf("%llu\t%d\t%dx%d\t%s\n", static_cast<unsigned long long>(index), channel, w, h,
                  net::Md5::HexDigest(pic, static_cast<size_t>(w) * h * 3 / 2).c_str());
      return;
    }
    // Converted to BGR with the bottom row first, the row order BMP files use.
    codec::YuvToBgr24BottomUp(bgr.get(), pic, w, h);
    char name[64];
    // A six-digit index and a two-digit channel, as 000012-ch03.bmp, so the file names sort in
    // frame order.
    std::snprintf(name, sizeof name, "%06llu-ch%02d.bmp", static_cast<unsigned long long>(index), channel);
    if (codec::WriteBmp24((std::filesystem::path(*outDir) / name).string(), bgr.get(), w, h)) ++written;
    else writeFailed = true;
  };

  ForwardReader reader(*source, range);
  for (;;) {
    uint32_t n = 0;
    if (!reader.Next(frame.get(), &n)) break;
    // Empty reads and audio frames take no index, so the indexes count video frames only.
    if (n == 0 || source->LastFrameIsAudio()) continue;
    // As forward playback: the header, the picture test, then the decoding.
    if (decoder->ParseFrame(frame.get(), n) == 0 || !codec::ShowsAPicture(*decoder) ||
        decoder->DecodeFrame(frame.get(), n, picture.get()) == 0) {
      // A rejected frame still takes an index, so the indexes of later frames do not shift; with
      // --out nothing is written for it.
      if (md5Lines) std::printf("%llu\t-\t-\trejected\n", static_cast<unsigned long long>(index));
      ++index;
      continue;
    }
    codec::ForEachShownPicture(*decoder, picture.get(), halfA.get(), halfB.get(), show);
    ++index;
  }
  // The flush is checked so that a full disk or a closed pipe on stdout ends as a failure, not as
  // success.
  if (std::fflush(stdout) != 0) return kExitFailure;
  if (outDir) {
    std::fprintf(stderr, "qrf: wrote %d pictures to %s\n", written, outDir->c_str());
    if (writeFailed) {
      Complain("some pictures could not be written");
      return kExitFailure;
    }
  }
  return kExitOk;
}

const RegisterCommand kRegister("decode",
                                std::string("decode FILE [--format N] [--disk] [--idct NAME] ") + kRangeUsage + " (--framemd5 | --out DIR)",
                                RunDecode);

}  // namespace
}  // namespace qrf
