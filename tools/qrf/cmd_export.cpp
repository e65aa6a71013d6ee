// qrf export: one channel of a recording to an AVI file with its sound.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "avi/avi_writer.h"
#include "avi/export_rate.h"
#include "avi/video_compressor.h"
#include "codec/colour_convert.h"
#include "codec/dual_picture.h"
#include "codec/video_decoder.h"
#include "command.h"
#include "platform/message_box.h"
#include "source_options.h"

namespace qrf {
namespace {

using namespace orvane;

constexpr uint32_t kPictureBufferSize = 414720;

// The writer's messages become our own one-line complaints.
class CollectMessages final : public platform::MessageSink {
 public:
  void ShowMessage(std::string_view text) override { last = std::string(text); }
  std::string last;
};

int RunExport(const std::vector<std::string>& argv) {
  std::vector<std::string> valued = kSourceValued;
  valued.insert(valued.end(), {"channel", "out", "codec"});
  const Args args(argv, valued, kSourceFlags);
  const SourceOptions options = ParseSourceOptions(args);
  if (!args.Has("channel")) throw UsageError{"--channel N is needed"};
  const int channel = static_cast<int>(args.GetInt("channel", 0, 0, 15));
  const auto out = args.Get("out");
  if (!out || out->empty()) throw UsageError{"--out OUT.avi is needed"};
  const std::string codecName = args.Get("codec").value_or("uncompressed");
  if (!avi::FindCompressor(codecName)) {
    std::string names;
    for (const auto& c : avi::AvailableCompressors()) names += (names.empty() ? "" : ", ") + c.name;
    throw UsageError{"unknown --codec " + codecName + " (this build offers " + names + ")"};
  }

  auto source = std::make_unique<stream::RecordingSource>();
  if (!OpenSource(options, *source)) return kExitUsage;
  auto decoder = std::make_unique<codec::VideoDecoder>();
  decoder->Init(options.format);

  std::unique_ptr<uint8_t[]> frame(new uint8_t[stream::kMaxFrameSize]);
  std::unique_ptr<uint8_t[]> picture(new uint8_t[kPictureBufferSize]());
  std::unique_ptr<uint8_t[]> halfA(new uint8_t[codec::kHalfPictureSize]());
  std::unique_ptr<uint8_t[]> halfB(new uint8_t[codec::kHalfPictureSize]());
  std::unique_ptr<uint8_t[]> aviFrame;

  CollectMessages messages;
  platform::SetMessageSink(&messages);
  struct Restore {
    ~Restore() { platform::SetMessageSink(nullptr); }
  } restore;

  auto writer = std::make_unique<avi::AviWriter>();
  avi::NamedCompressorChooser chooser(codecName);
  writer->SetCompressorChooser(&chooser);
  writer->SetAudioConfiguration(5, 16000);
  const bool terminal = isatty(STDERR_FILENO) != 0;

  int width = 0, height = 0;
  uint64_t written = 0, skipped = 0, failed = 0, audioBytes = 0;
  // Sound before the first picture waits for the file to open; it is kept in order.
  std::vector<uint8_t> earlyAudio;

  auto openFile = [&](int w, int h) -> int {
    width = w;
    height = h;
    avi::BitmapInfoHeader format;
    format.biSize = 40;
    format.biWidth = w;
    format.biHeight = 2 * h;
    format.biPlanes = 1;
    format.biBitCount = 24;
    format.biCompression = 0;
    format.biSizeImage = static_cast<uint32_t>(3 * w * 2 * h);
    const int rate = avi::PlayerExportRate(source->GetChannelMask(), h, options.format, source->GetGap());
    aviFrame.reset(new uint8_t[format.biSizeImage]());
    return writer->Open(*out, 24, w, 2 * h, &format, rate);
  };
  auto writePicture = [&](const uint8_t* pic, int w, int h) -> bool {
    if (width == 0) {
      const int status = openFile(w, h);
      if (status != avi::AviStatus::kDone) {
        Complain(*out + ": cannot write the AVI file (status " + std::to_string(status) +
                 (messages.last.empty() ? "" : ", " + messages.last) + ")");
        return false;
      }
      if (!earlyAudio.empty()) writer->WriteAudio(earlyAudio.data(), static_cast<uint32_t>(earlyAudio.size()));
      audioBytes += earlyAudio.size();
      earlyAudio.clear();
    }
    if (w != width || h != height) {
      ++skipped;
      return true;
    }
    codec::MakeAviFrame(aviFrame.get(), pic, w, h);
    if (writer->WriteVideo(aviFrame.get(), 1) == avi::AviStatus::kDone) ++written;
    else ++failed;
    return true;
  };

  for (uint64_t frames = 0;; ++frames) {
    uint32_t n = 0;
    if (!stream::ReadOrEnd(*source, frame.get(), false, &n)) break;
    if (terminal && frames % 256 == 0 && source->GetSize() != 0)
      std::fprintf(stderr, "\rqrf: %3d%%", static_cast<int>(100 * source->GetPosition() / source->GetSize()));
    if (n == 0) continue;
    if (source->LastFrameIsAudio()) {
      if (options.format == 6 && source->LastAudioKind() != 0) continue;
      if (width == 0) {
        earlyAudio.insert(earlyAudio.end(), frame.get(), frame.get() + n);
      } else if (writer->WriteAudio(frame.get(), n) == avi::AviStatus::kDone) {
        audioBytes += n;
      }
      continue;
    }
    // Decoded as forward playback decodes, whichever channel it shows: non-key pictures build
    // on the picture buffer.
    if (decoder->ParseFrame(frame.get(), n) == 0 || !codec::ShowsAPicture(*decoder) ||
        decoder->DecodeFrame(frame.get(), n, picture.get()) == 0)
      continue;
    bool ok = true;
    codec::ForEachShownPicture(*decoder, picture.get(), halfA.get(), halfB.get(),
                               [&](int shown, const uint8_t* pic, int w, int h) {
                                 if (ok && shown == channel) ok = writePicture(pic, w, h);
                               });
    if (!ok) return kExitFailure;
  }
  if (terminal) std::fprintf(stderr, "\r");
  if (width == 0) {
    Complain("channel " + std::to_string(channel) + " has no picture in " + options.path + "; nothing written");
    return kExitFailure;
  }
  writer->Close();
  std::printf("%s\tchannel %d\t%dx%d\t%llu frames\t%llu skipped\t%llu audio bytes\n", out->c_str(), channel, width,
              2 * height, static_cast<unsigned long long>(written), static_cast<unsigned long long>(skipped),
              static_cast<unsigned long long>(audioBytes));
  if (failed != 0) {
    Complain(std::to_string(failed) + " frames could not be written");
    return kExitFailure;
  }
  return kExitOk;
}

const RegisterCommand kRegister("export",
                                "export FILE --channel N --out OUT.avi [--codec NAME] [--format N] [--disk]",
                                RunExport);

}  // namespace
}  // namespace qrf
