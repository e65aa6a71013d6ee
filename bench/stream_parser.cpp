// Throughput of the network client's stream parser: a recorder's live stream (pictures,
// sound packets, status messages) fed in receive-sized pieces, the queues emptied as a live
// thread would.
#include <benchmark/benchmark.h>

#include <vector>

#include "codec/encode/alaw.h"
#include "codec/encode/test_pattern.h"
#include "codec/encode/video_encoder.h"
#include "net/control_message.h"
#include "net/net_client.h"
#include "cpu_option.h"

namespace {

using namespace orvane;

// The stream holds 100 pictures at 640 x 272, with every tenth a key picture. Each picture is
// followed by two A-law packets of 320 samples, and a status message follows pictures 0, 25, 50
// and 75.
std::vector<uint8_t> LiveStream() {
  namespace enc = codec::encode;
  std::vector<uint8_t> stream;
  enc::VideoEncoder encoder(272);
  encoder.SetQuantiser(4);
  // The picture buffer holds 1.5 bytes per pixel: 640 * 272 * 3 / 2 = 261120 bytes.
  std::vector<uint8_t> picture(640 * 272 * 3 / 2);
  uint8_t samples[320];
  for (int i = 0; i < 100; ++i) {
    enc::DrawTestPattern(0, i / 25.0, 640, 272, picture.data());
    enc::FrameHeader h;
    h.format = 2;
    h.key = i % 10 == 0;
    h.counter = static_cast<uint16_t>(i);
    encoder.Encode(picture.data(), h, &stream);
    // The sample offset i * 320 keeps the tone continuous from one packet to the next.
    enc::MakeAlawTone(440, 8000, 16000, static_cast<uint64_t>(i) * 320, 320, samples);
    enc::AppendAudioFrame(0, samples, 320, &stream);
    enc::AppendAudioFrame(0, samples, 320, &stream);
    if (i % 25 == 0) {
      const std::string status = net::BuildControlMessage(0x0008, {static_cast<uint16_t>(i)});
      stream.insert(stream.end(), status.begin(), status.end());
    }
  }
  return stream;
}

void BM_StreamParser(benchmark::State& state) {
  // The stream is built once, outside the timed loop.
  const std::vector<uint8_t> stream = LiveStream();
  const size_t piece = static_cast<size_t>(state.range(0));
  net::NetClient client;
  // The records are sized to the client's own buffer sizes, so any frame the queues hold fits.
  stream::FrameRecord video(net::NetClient::kVideoBufferSize), audio(net::NetClient::kAudioBufferSize);
  for (auto _ : state) {
    for (size_t at = 0; at < stream.size(); at += piece) {
      // The last piece is shorter when the stream length is not a multiple of the piece size.
      client.FeedStream(stream.data() + at, std::min(piece, stream.size() - at));
      // Both queues are emptied after every piece, as a live thread would, so only frames from a
      // single piece can overflow them.
      while (client.VideoQueue().Get(&video)) {
      }
      while (client.AudioQueue().Get(&audio)) {
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  // The drop counts are totals over all iterations, not per pass.
  state.counters["dropped"] = static_cast<double>(client.VideoQueue().DroppedCount() + client.AudioQueue().DroppedCount());
}

// The 1460-byte pieces match one Ethernet TCP segment's payload; the 65536-byte pieces match a
// large receive.
BENCHMARK(BM_StreamParser)->Arg(1460)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace

ORVANE_BENCHMARK_MAIN()
