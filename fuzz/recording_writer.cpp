// Random network frames and audio packets recorded by the writer in every format.
//
// Whatever arrives, the file must consist of whole blocks, every block of a checksummed
// format must carry a good header, and the recording must read back without trouble.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "stream/block_header.h"
#include "stream/frame_scanner.h"
#include "scratch_file.h"
#include "stream/recording_source.h"
#include "stream/recording_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvane::stream;
  if (size < 2) return 0;
  const int format = data[0] % 7;
  const int split = (data[0] & 0x80) ? 16 : 8;
  RecordingWriter writer;
  writer.Configure(2, format, split);
  writer.SetClock([] { return int64_t{1767268800}; });
  const std::string path = orvane::fuzz::ScratchPath();
  if (writer.OpenRecording(path) != 1) return 0;

  // Items: a kind byte (bit 0: audio), a length byte (times 37 bytes), then the bytes,
  // repeated from the input when it runs short.
  std::vector<uint8_t> item;
  for (size_t i = 1; i + 2 <= size;) {
    const bool audio = data[i] & 1;
    const size_t length = data[i + 1] * 37u;
    i += 2;
    item.resize(length);
    for (size_t k = 0; k < length; ++k) item[k] = data[1 + (i + k) % (size - 1)];
    if (audio)
      writer.WriteAudio(item.data(), static_cast<uint32_t>(item.size()));
    else
      writer.WriteVideo(item.data(), static_cast<uint32_t>(item.size()));
    i += std::min(length, size - i);
  }
  writer.CloseRecording();

  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) std::abort();
  std::vector<uint8_t> file;
  uint8_t buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) file.insert(file.end(), buf, buf + n);
  std::fclose(f);
  if (file.size() % kBlockSize != 0) std::abort();
  if (format != 0)
    for (size_t b = 0; b < file.size(); b += kBlockSize)
      if (!ParseBlockHeader(&file[b], format == 6).checksumOk) std::abort();

  RecordingSource source;
  if (source.Open(path, 0) != 1) std::abort();
  source.SetVideoFormat(format);
  auto frame = std::make_unique<uint8_t[]>(kMaxFrameSize);
  for (int guard = 0; guard < 100000; ++guard) {
    const uint64_t before = source.GetPosition();
    if (source.ReadNext(frame.get()) == 0 && source.GetPosition() == before) break;
  }
  return 0;
}
