// Writes what the viewer shows into an AVI file: one video stream, compressed by the compressor
// the user chooses, and one audio stream that receives the recorder's audio packets undecoded.
// The file is written by FFmpeg's AVI muxer (OpenDML indexes once the file passes 1 GiB).
//
// Every operation answers with a status code (AviStatus). Open and Close run on the user
// interface thread; WriteVideo and WriteAudio on the engine's threads, possibly both at once:
// the writes are serialised inside, and Close waits for a write in progress before it finishes
// the file.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "avi/video_compressor.h"

struct AVFormatContext;
struct AVPacket;
struct AVRational;
struct AVStream;

namespace orvane::avi {

namespace AviStatus {
inline constexpr int kDone = 0;
inline constexpr int kNotOpen = 100;  // WriteVideo, WriteAudio
inline constexpr int kOpening = 101;  // an Open is in progress
inline constexpr int kClosing = 102;  // a Close is in progress
// Writes wait for each other rather than being turned away, so this one is never answered;
// like 403 and 607 below, which an open writer cannot meet, it stays for the callers' tables.
inline constexpr int kWriteInProgress = 105;
inline constexpr int kWriteRefused = 200;  // the encoder or the file refused a write
inline constexpr int kNoData = 206;        // no frame (or audio) data given
inline constexpr int kEmptyFileName = 302;
inline constexpr int kCancelled = 402;  // the compressor choice was cancelled
inline constexpr int kNeverOpened = 403;
inline constexpr int kBadSize = 404;  // width, height or bit count not usable
inline constexpr int kFileOpenFailed = 600;
inline constexpr int kStreamCreateFailed = 602;
inline constexpr int kCompressorFailed = 603;  // the chosen compressor cannot be made
inline constexpr int kFormatRefused = 606;     // a stream format was refused
inline constexpr int kNoCompressor = 607;
}  // namespace AviStatus

// Values of m_nState.
namespace AviState {
inline constexpr int kClosed = 0;
inline constexpr int kIdle = 1;
inline constexpr int kOpening = 2;
inline constexpr int kClosing = 3;
inline constexpr int kWriting = 5;
}  // namespace AviState

// The 40-byte bitmap information header of a video format (RIFF BITMAPINFOHEADER, little-endian
// fields in this order). A positive height means bottom-up lines, as AVI stores RGB frames.
struct BitmapInfoHeader {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;  // 0: uncompressed RGB
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// Audio format codes of the engine's configuration.
inline constexpr int kAudioUnsignedPcm8 = 1;  // "KQ_UPCM8"
inline constexpr int kAudioSignedPcm8 = 2;    // "KQ_SPCM8"
inline constexpr int kAudioPcm16 = 3;         // "KQ_UPCM16"
inline constexpr int kAudioSignedPcm16 = 4;   // "KQ_SPCM16"
inline constexpr int kAudioALaw = 5;          // "KQ_ALAW"
inline constexpr int kAudioMuLaw = 6;         // "KQ_MLAW"

// The wave format record the audio stream gets for an audio format code.
struct AudioStreamFormat {
  uint16_t formatTag = 1;  // 1 PCM, 6 A-law, 7 µ-law
  uint16_t channels = 1;
  uint16_t bitsPerSample = 8;
  uint16_t blockAlign = 1;
};
AudioStreamFormat AudioStreamFormatFor(int audioFormat);

// The message texts the writer shows: a refused video format, and a compressing stream or a file
// that could not be finished (the encoder's last frames or the file's index did not reach the
// disk). The two streams themselves belong to the file and cannot fail on their own.
inline constexpr const char* kInvalidCodecText = "Invalid codec!";
inline constexpr const char* kCompressedStreamReleaseText =
    "AVIStreamRelease( m_pAviCompressedStream ) != 0 (不該發生的錯誤)";
inline constexpr const char* kFileReleaseText = "AVIFileRelease( m_pAVIFileInterface ) != 0 (不該發生的錯誤)";

class CompressedStream;

class AviWriter {
 public:
  AviWriter();
  virtual ~AviWriter();
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // Creates `path` with a video stream of `width` x `height` frames of `bitCount` bits (24:
  // blue, green, red bytes; 32: blue, green, red, unused; 16: 5-5-5 RGB), lines bottom-up and
  // packed, at `rate` frames per second, and the audio stream. `format` may describe the frames
  // instead (its size field 0 means "not given"); it must agree with the other arguments.
  int Open(const std::string& path, int bitCount, int width, int height, const BitmapInfoHeader* format,
           int rate);
  // Appends one frame of m_nImageSize bytes; the first frame of a file is always a key frame.
  int WriteVideo(const uint8_t* data, int keyFrame);
  // Appends `length` bytes of audio exactly as given.
  int WriteAudio(const uint8_t* data, uint32_t length);
  // Finishes the file; a file without any video frame is deleted.
  int Close();

  // Who chooses the compressor at each Open; not owned. Without one, frames are stored
  // uncompressed.
  void SetCompressorChooser(VideoCompressorChooser* chooser) { m_pCompressorChooser = chooser; }
  // The stream configuration the engine copies in: audio format code and sample rate.
  void SetAudioConfiguration(int audioFormat, int sampleRate) {
    m_nAudioFormat = audioFormat;
    m_nSampleRate = sampleRate;
  }

  int GetState() const { return m_nState.load(std::memory_order_relaxed); }
  const BitmapInfoHeader& GetFormat() const { return m_Format; }
  int GetVideoFrames() const { return m_nVideoFrames; }
  int GetAudioSamples() const { return m_nAudioSamples; }
  int GetWriteErrors() const { return m_nWriteErrors; }
  int GetImageSize() const { return m_nImageSize; }
  // Frames per second of the open file.
  int GetRate() const { return m_nRate; }
  // The system's error number behind the first failure since the last Open (the file could not
  // be created, a frame or sound or the file's end did not reach the disk); 0 when none, and
  // EIO when the library named no reason. An Open that failed sets it too.
  int GetFailure() const { return m_nFailure.load(); }
  // The file being written; empty while closed.
  const std::string& GetFileName() const { return m_szFileName; }
  const CompressorChoice& GetCompressorChoice() const { return m_CompressorChoice; }

  // Tests only: the video writes at these positions fail as if the file system refused them.
  void FailVideoWritesAtForTesting(std::vector<int> positions) { m_FailingPositions = std::move(positions); }

 private:
  // Releases what exists, in the order the file needs: the compressing stream (its delayed
  // frames are written), the two streams, the file. `finish` writes the file's index; an open
  // that failed half-way does not, and removes the file it created instead.
  void ReleaseAll(bool finish);
  int FailOpen(int status);
  // Puts one packet of the video stream (times in `timeBase`) into the file; 0 or -1.
  int StoreVideoPacket(AVPacket* pkt, AVRational timeBase);
  int WriteEncodedPackets();
  int DrainEncoder();
  // Keeps the reason of the first failure: a library status (negative) or the file's own error.
  void NoteFailure(int status);

  AVFormatContext* m_pAVIFileInterface = nullptr;
  AVStream* m_pStreamInterface = nullptr;
  std::unique_ptr<CompressedStream> m_pAviCompressedStream;
  AVStream* m_pAudioStreamInterface = nullptr;

  // The state is the handshake between the user interface and the writing threads; the
  // lock makes the check and the write one step, since the muxer serves one caller at a time
  // and Close must not free the streams under a write.
  std::atomic<int> m_nState{AviState::kClosed};
  std::mutex m_WriteLock;

  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBitCount = 0;
  int m_nImageSize = 0;
  int m_nRate = 0;
  bool m_bTopDown = false;
  BitmapInfoHeader m_Format;
  std::string m_szFileName;
  bool m_bFileCreated = false;
  bool m_bVideoStored = false;  // the video stream has its first chunk
  bool m_bFormatReady = false;
  // Counted under the write lock, read by other threads (the user interface's status).
  std::atomic<int> m_nVideoFrames{0};
  std::atomic<int> m_nAudioSamples{0};
  std::atomic<int> m_nWriteErrors{0};
  std::atomic<int> m_nFailure{0};
  uint16_t m_wBlockAlign = 1;
  int m_nAudioFormat = kAudioALaw;
  int m_nSampleRate = 16000;

  // Audio bytes that did not fill a whole sample frame, carried to the next write so that a
  // packet of odd length cannot shift every later 16-bit sample by one byte.
  uint8_t m_AudioCarry[2] = {0, 0};
  uint16_t m_nAudioCarry = 0;
  std::vector<uint8_t> m_AudioBuffer;  // carried bytes joined to a packet; grows only

  VideoCompressorChooser* m_pCompressorChooser = nullptr;
  CompressorChoice m_CompressorChoice;
  std::vector<int> m_FailingPositions;
};

}  // namespace orvane::avi
