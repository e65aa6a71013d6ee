// Random network frames and audio packets recorded by the writer in every format.
//
// Whatever arrives, the file must consist of whole blocks, every block of a checksummed
// format must carry a good header, and the recording must read back without trouble.
//
// The recording goes to memory; a capacity picked by the input stands for a disk that fills
// up, where the recording must end on a whole block.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/output_file.h"
#include "stream/block_header.h"
#include "stream/recording_source.h"
#include "stream/recording_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane::stream;
  if (size < 2) return 0;
  const int format = data[0] % 7;
  const int split = (data[0] & 0x80) ? 16 : 8;
  // One writer for all inputs, as the engine keeps one (a new one costs 160 KiB of zeroed
  // stagings, more than the rest of a run); its counters are reset, so each input starts as a
  // fresh writer would.
  static RecordingWriter writer;
  writer.ResetCounters();
  writer.Configure(2, format, split);
  writer.SetClock([] { return int64_t{1767268800}; });
  const bool small = (data[0] & 0x40) != 0;
  orvane::platform::MemoryOutput out(small ? (data[0] & 0x3F) * 1000u : SIZE_MAX);
  if (writer.OpenRecording(&out) != 1) std::abort();

  // Items: a kind byte (bit 0: audio), a length byte (times 37 bytes), then the bytes,
  // repeated from the input when it runs short.
  std::vector<uint8_t> item;
  for (size_t i = 1; i + 2 <= size;) {
    const bool audio = data[i] & 1;
    const size_t length = data[i + 1] * 37u;
    i += 2;
    item.resize(length);
    // Whole copies around the input, not a byte loop (compare tracing would dominate).
    const uint8_t* ring = data + 1;
    const size_t ringSize = size - 1;
    for (size_t k = 0, from = i % ringSize; k < length; from = 0) {
      const size_t n = std::min(length - k, ringSize - from);
      std::memcpy(item.data() + k, ring + from, n);
      k += n;
    }
    if (audio)
      writer.WriteAudio(item.data(), static_cast<uint32_t>(item.size()));
    else
      writer.WriteVideo(item.data(), static_cast<uint32_t>(item.size()));
    i += std::min(length, size - i);
  }
  writer.CloseRecording();
  if (writer.IsRecording()) std::abort();

  const std::vector<uint8_t>& file = out.Bytes();
  if (file.size() % kBlockSize != 0) std::abort();
  if (format != 0)
    for (size_t b = 0; b < file.size(); b += kBlockSize)
      if (!ParseBlockHeader(&file[b], format == 6).checksumOk) std::abort();

  static RecordingSource source;
  if (source.OpenMemory(file.data(), file.size(), 0) != 1) std::abort();
  source.SetVideoFormat(format);
  static auto frame = std::make_unique<uint8_t[]>(kMaxFrameSize);
  for (int guard = 0; guard < 100000; ++guard) {
    const uint64_t before = source.GetPosition();
    if (source.ReadNext(frame.get()) == 0 && source.GetPosition() == before) break;
  }
  return 0;
}
