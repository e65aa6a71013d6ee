#include "avi/avi_writer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "avi/compressor_table.h"
#include "platform/message_box.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace orvane::avi {

// The video compressor laid over the video stream: an FFmpeg encoder with the conversion from
// our frames to its pixel format, or for full frames a buffer of one frame laid out as AVI
// stores RGB (lines bottom-up, each padded to 4 bytes). Everything here is allocated when the
// file is opened and reused for every frame.
class CompressedStream {
 public:
  ~CompressedStream() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(scaler);
    avcodec_free_context(&encoder);
  }

  const CompressorEntry* entry = nullptr;
  AVCodecContext* encoder = nullptr;  // null for full frames
  SwsContext* scaler = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::vector<uint8_t> frameBuffer;  // full frames only
  int sourceStride = 0;              // bytes per line of the frames we are given
  int storedStride = 0;              // bytes per line in the file (full frames)
};

namespace {

AVPixelFormat InputPixelFormat(int bitCount) {
  switch (bitCount) {
    case 16:
      return AV_PIX_FMT_RGB555LE;
    case 24:
      return AV_PIX_FMT_BGR24;
    case 32:
      return AV_PIX_FMT_BGR0;
    default:
      return AV_PIX_FMT_NONE;
  }
}

AVCodecID AudioCodecFor(int audioFormat) {
  switch (audioFormat) {
    case kAudioPcm16:
    case kAudioSignedPcm16:
      return AV_CODEC_ID_PCM_S16LE;
    case kAudioALaw:
      return AV_CODEC_ID_PCM_ALAW;
    case kAudioMuLaw:
      return AV_CODEC_ID_PCM_MULAW;
    default:
      return AV_CODEC_ID_PCM_U8;
  }
}

AVPixelFormat EncoderPixelFormat(const AVCodec* codec, AVPixelFormat preferred, AVPixelFormat input) {
  if (codec->pix_fmts == nullptr) return preferred;
  for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
    if (*f == preferred) return preferred;
  return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, input, 0, nullptr);
}

// Library messages go to stderr only when something is wrong; the writer reports its own
// failures through its status codes.
// Only a regular file is ours to delete: a path that names a device or a pipe was never a file
// this writer made.
void RemoveFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
}

void QuietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

}  // namespace

AudioStreamFormat AudioStreamFormatFor(int audioFormat) {
  switch (audioFormat) {
    case kAudioALaw:
      return {6, 1, 8, 1};
    case kAudioMuLaw:
      return {7, 1, 8, 1};
    case kAudioPcm16:
    case kAudioSignedPcm16:
      // The recorder's 16-bit audio is mono, as every other format; the wave output plays
      // both codes as signed little-endian samples.
      return {1, 1, 16, 2};
    default:
      // Unsigned 8-bit PCM; signed 8-bit packets are turned into it on the way in (AVI has no
      // signed 8-bit format), unknown codes get it too.
      return {1, 1, 8, 1};
  }
}

AviWriter::AviWriter() { QuietLibraries(); }

AviWriter::~AviWriter() {
  if (m_nState.load() != AviState::kClosed) Close();
}

void AviWriter::NoteFailure(int status) {
  // Library statuses that carry a system error number are its negation; others name none.
  auto systemError = [](int s) { return s < -1 && s > -4096 ? -s : 0; };
  int reason = systemError(status);
  if (m_pAVIFileInterface != nullptr && m_pAVIFileInterface->pb != nullptr && m_pAVIFileInterface->pb->error < 0)
    reason = systemError(m_pAVIFileInterface->pb->error);
  if (reason == 0) reason = EIO;
  int none = 0;
  m_nFailure.compare_exchange_strong(none, reason);
}

int AviWriter::FailOpen(int status) {
  ReleaseAll(false);
  m_nState.store(AviState::kClosed);
  return status;
}

void AviWriter::ReleaseAll(bool finish) {
  if (m_pAviCompressedStream) {
    // Frames the encoder still holds belong in the file before its index is written.
    const bool drained = !finish || m_pAviCompressedStream->encoder == nullptr || DrainEncoder() == 0;
    m_pAviCompressedStream.reset();
    if (!drained) platform::ShowMessage(kCompressedStreamReleaseText);
  }
  // Both streams belong to the file and go with it.
  m_pStreamInterface = nullptr;
  m_pAudioStreamInterface = nullptr;
  if (m_pAVIFileInterface != nullptr) {
    bool ok = true;
    if (finish) {
      const int r = av_write_trailer(m_pAVIFileInterface);
      ok = r >= 0 && (m_pAVIFileInterface->pb == nullptr || m_pAVIFileInterface->pb->error >= 0);
      if (!ok) NoteFailure(r);
    }
    if (m_pAVIFileInterface->pb != nullptr) {
      const int r = avio_closep(&m_pAVIFileInterface->pb);
      if (r < 0 && finish) NoteFailure(r);
      ok = r >= 0 && ok;
    }
    avformat_free_context(m_pAVIFileInterface);
    m_pAVIFileInterface = nullptr;
    // An unfinished file is no AVI file: a cancelled or failed open leaves nothing behind.
    if (!finish && m_bFileCreated) RemoveFile(m_szFileName);
    if (finish && !ok) platform::ShowMessage(kFileReleaseText);
  }
  if (!finish) {
    m_bFileCreated = false;
    m_szFileName.clear();
  }
}

int AviWriter::Open(const std::string& path, int bitCount, int width, int height,
                    const BitmapInfoHeader* format, int rate) {
  if (path.empty()) return AviStatus::kEmptyFileName;
  const int state = m_nState.load();
  if (state == AviState::kClosing) return AviStatus::kClosing;
  if (state == AviState::kOpening) return AviStatus::kOpening;
  if (state != AviState::kClosed) Close();

  // The frame size must also fit the file's 32-bit size fields.
  const int64_t imageSize = int64_t{width} * height * bitCount / 8;
  if (width <= 0 || height <= 0 || bitCount <= 0 || imageSize > INT_MAX / 2 || width > 65535 ||
      height > 65535) {
    m_nState.store(AviState::kClosed);
    return AviStatus::kBadSize;
  }

  m_nState.store(AviState::kOpening);
  m_nWidth = width;
  m_nHeight = height;
  m_nBitCount = bitCount;
  m_nImageSize = static_cast<int>(imageSize);
  // A rate below one frame per second has no meaning in the file's header (players divide by
  // it); the slowest rate it can say is one.
  m_nRate = std::max(rate, 1);

  // The file.
  if (avformat_alloc_output_context2(&m_pAVIFileInterface, nullptr, "avi", path.c_str()) < 0 ||
      m_pAVIFileInterface == nullptr)
    return FailOpen(AviStatus::kFileOpenFailed);
  m_nFailure.store(0);
  if (const int r = avio_open(&m_pAVIFileInterface->pb, path.c_str(), AVIO_FLAG_WRITE); r < 0) {
    NoteFailure(r);
    return FailOpen(AviStatus::kFileOpenFailed);
  }
  m_bFileCreated = true;
  m_szFileName = path;

  // The video stream.
  m_pStreamInterface = avformat_new_stream(m_pAVIFileInterface, nullptr);
  if (m_pStreamInterface == nullptr) return FailOpen(AviStatus::kStreamCreateFailed);
  m_pStreamInterface->time_base = AVRational{1, m_nRate};
  m_pStreamInterface->avg_frame_rate = AVRational{m_nRate, 1};
  m_pStreamInterface->r_frame_rate = AVRational{m_nRate, 1};

  // The user's compressor.
  CompressorChoice choice = m_CompressorChoice;
  if (m_pCompressorChooser != nullptr &&
      !m_pCompressorChooser->Choose(CompressorRequest{width, height, bitCount, m_nRate}, choice))
    return FailOpen(AviStatus::kCancelled);
  m_CompressorChoice = choice;

  // The compressing stream.
  const CompressorEntry* entry = FindCompressorEntry(choice.name.c_str());
  if (entry == nullptr || !CompressorAvailable(*entry)) return FailOpen(AviStatus::kCompressorFailed);
  m_pAviCompressedStream = std::make_unique<CompressedStream>();
  CompressedStream& cs = *m_pAviCompressedStream;
  cs.entry = entry;
  cs.packet = av_packet_alloc();
  if (cs.packet == nullptr) return FailOpen(AviStatus::kCompressorFailed);
  const AVCodec* codec = FindCompressorEncoder(*entry);
  if (codec != nullptr) {
    cs.encoder = avcodec_alloc_context3(codec);
    if (cs.encoder == nullptr) return FailOpen(AviStatus::kCompressorFailed);
  }

  // The format of the frames we will be given. A format passed in must describe the same
  // frames as the other arguments, or every frame would be read with the wrong layout.
  BitmapInfoHeader fmt;
  if (format != nullptr && format->biSize != 0) {
    fmt = *format;
  } else {
    fmt.biSize = sizeof(BitmapInfoHeader);
    fmt.biWidth = width;
    fmt.biHeight = height;
    fmt.biPlanes = 1;
    fmt.biBitCount = static_cast<uint16_t>(bitCount);
    fmt.biSizeImage = static_cast<uint32_t>(m_nImageSize);
  }
  const AVPixelFormat input = InputPixelFormat(bitCount);
  const bool formatAgrees = fmt.biSize >= sizeof(BitmapInfoHeader) && fmt.biCompression == 0 &&
                            fmt.biWidth == width && (fmt.biHeight == height || fmt.biHeight == -height) &&
                            fmt.biBitCount == bitCount && input != AV_PIX_FMT_NONE;
  auto refuseFormat = [&] {
    const int status = FailOpen(AviStatus::kFormatRefused);
    platform::ShowMessage(kInvalidCodecText);
    return status;
  };
  if (!formatAgrees) return refuseFormat();
  m_bTopDown = fmt.biHeight < 0;
  cs.sourceStride = width * bitCount / 8;

  AVCodecParameters* par = m_pStreamInterface->codecpar;
  if (cs.encoder == nullptr) {
    // Full frames: stored as they come, as an uncompressed bitmap per frame.
    cs.storedStride = (width * bitCount + 31) / 32 * 4;
    if (m_bTopDown || cs.storedStride != cs.sourceStride)
      cs.frameBuffer.assign(static_cast<size_t>(cs.storedStride) * static_cast<size_t>(height), 0);
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_RAWVIDEO;
    par->codec_tag = 0;
    // AVI knows 32-bit bitmaps as blue, green, red, alpha; the fourth byte is stored as given.
    par->format = input == AV_PIX_FMT_BGR0 ? AV_PIX_FMT_BGRA : input;
    par->width = width;
    par->height = height;
    par->bits_per_coded_sample = bitCount;
  } else {
    AVCodecContext* enc = cs.encoder;
    const AVPixelFormat encoderFormat = EncoderPixelFormat(codec, entry->preferredFormat, input);
    enc->width = width;
    enc->height = height;
    enc->pix_fmt = encoderFormat;
    enc->time_base = AVRational{1, m_nRate};
    enc->framerate = AVRational{m_nRate, 1};
    enc->sample_aspect_ratio = AVRational{1, 1};
    // Frames go into the file in the order they are given: no reordered pictures.
    enc->max_b_frames = 0;
    if (encoderFormat == AV_PIX_FMT_YUVJ420P) enc->color_range = AVCOL_RANGE_JPEG;
    if (choice.keyFrameEvery > 0) enc->gop_size = choice.keyFrameEvery;
    if (choice.dataRateKBytesPerSecond > 0) enc->bit_rate = int64_t{choice.dataRateKBytesPerSecond} * 8000;
    // Frames come in as they are shown, so H.264 must keep up with the picture.
    if (std::strcmp(codec->name, "libx264") == 0) av_opt_set(enc->priv_data, "preset", "veryfast", 0);
    if (choice.quality >= 0 && !entry->lossless) {
      const int quality = std::min(choice.quality, 100);
      if (std::strcmp(codec->name, "libx264") == 0) {
        av_opt_set_double(enc->priv_data, "crf", 51.0 - quality * 51.0 / 100.0, 0);
      } else {
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = FF_QP2LAMBDA * (31 - quality * 29 / 100);
      }
    }
    if (avcodec_open2(enc, codec, nullptr) < 0) return refuseFormat();
    cs.scaler = sws_getContext(width, height, input, width, height, encoderFormat,
                               SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    cs.frame = av_frame_alloc();
    if (cs.scaler == nullptr || cs.frame == nullptr) return refuseFormat();
    cs.frame->format = encoderFormat;
    cs.frame->width = width;
    cs.frame->height = height;
    if (av_frame_get_buffer(cs.frame, 0) < 0) return refuseFormat();
    if (avcodec_parameters_from_context(par, enc) < 0) return refuseFormat();
  }

  // The audio stream.
  m_pAudioStreamInterface = avformat_new_stream(m_pAVIFileInterface, nullptr);
  if (m_pAudioStreamInterface == nullptr) return FailOpen(AviStatus::kStreamCreateFailed);
  const AudioStreamFormat audio = AudioStreamFormatFor(m_nAudioFormat);
  m_wBlockAlign = audio.blockAlign;
  if (m_nSampleRate <= 0) return FailOpen(AviStatus::kFormatRefused);
  m_pAudioStreamInterface->time_base = AVRational{1, m_nSampleRate};
  AVCodecParameters* apar = m_pAudioStreamInterface->codecpar;
  apar->codec_type = AVMEDIA_TYPE_AUDIO;
  apar->codec_id = AudioCodecFor(m_nAudioFormat);
  apar->codec_tag = audio.formatTag;
  apar->sample_rate = m_nSampleRate;
  av_channel_layout_default(&apar->ch_layout, audio.channels);
  apar->bits_per_coded_sample = audio.bitsPerSample;
  apar->block_align = audio.blockAlign;
  apar->bit_rate = int64_t{m_nSampleRate} * audio.blockAlign * 8;

  // The headers. Uncompressed frames are stored bottom-up, as AVI readers expect of a bitmap.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "flipped_raw_rgb", "1", 0);
  const int header = avformat_write_header(m_pAVIFileInterface, &options);
  av_dict_free(&options);
  if (header < 0) return FailOpen(AviStatus::kFormatRefused);

  {
    std::lock_guard<std::mutex> lock(m_WriteLock);
    m_nVideoFrames = 0;
    m_nAudioSamples = 0;
    m_nWriteErrors = 0;
    m_nAudioCarry = 0;
    m_bVideoStored = false;
    m_Format = fmt;
    m_bFormatReady = true;
    m_nState.store(AviState::kIdle);
  }
  return AviStatus::kDone;
}

int AviWriter::StoreVideoPacket(AVPacket* pkt, AVRational timeBase) {
  pkt->stream_index = m_pStreamInterface->index;
  av_packet_rescale_ts(pkt, timeBase, m_pStreamInterface->time_base);
  // The muxer marks skipped positions with empty chunks, but only after the stream's first
  // chunk: a file whose first frame failed gets that first, empty chunk from us, or every
  // later frame would slip one place forward.
  if (!m_bVideoStored && pkt->dts > 0) {
    AVPacket* empty = av_packet_alloc();
    if (empty == nullptr) return -1;
    empty->stream_index = m_pStreamInterface->index;
    empty->pts = empty->dts = 0;
    empty->duration = 1;
    const int r = av_write_frame(m_pAVIFileInterface, empty);
    av_packet_free(&empty);
    if (r < 0) return -1;
  }
  m_bVideoStored = true;
  return av_write_frame(m_pAVIFileInterface, pkt) < 0 ? -1 : 0;
}

int AviWriter::WriteEncodedPackets() {
  CompressedStream& cs = *m_pAviCompressedStream;
  int failed = 0;
  for (;;) {
    const int r = avcodec_receive_packet(cs.encoder, cs.packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (r < 0) return -1;
    if (StoreVideoPacket(cs.packet, cs.encoder->time_base) != 0) failed = -1;
    av_packet_unref(cs.packet);
  }
  return failed;
}

int AviWriter::DrainEncoder() {
  if (avcodec_send_frame(m_pAviCompressedStream->encoder, nullptr) < 0) return -1;
  return WriteEncodedPackets();
}

namespace {
// What a write is answered in a state where it cannot go on; kDone where it can.
int RefusalInState(int state) {
  switch (state) {
    case AviState::kClosed:
      return AviStatus::kNotOpen;
    case AviState::kOpening:
      return AviStatus::kOpening;
    case AviState::kClosing:
      return AviStatus::kClosing;
    case AviState::kWriting:
      return AviStatus::kWriteInProgress;
    default:
      return AviStatus::kDone;
  }
}
}  // namespace

int AviWriter::WriteVideo(const uint8_t* data, int keyFrame) {
  std::lock_guard<std::mutex> lock(m_WriteLock);
  if (const int refused = RefusalInState(m_nState.load()); refused != AviStatus::kDone) return refused;
  if (!m_bFormatReady) return AviStatus::kNeverOpened;
  if (!m_pAviCompressedStream) return AviStatus::kNoCompressor;
  if (data == nullptr) return AviStatus::kNoData;

  const bool key = m_nVideoFrames == 0 || keyFrame != 0;
  const int64_t position = m_nVideoFrames.load();
  m_nState.store(AviState::kWriting);

  CompressedStream& cs = *m_pAviCompressedStream;
  int failed = 0;
  if (std::find(m_FailingPositions.begin(), m_FailingPositions.end(), position) != m_FailingPositions.end()) {
    failed = -1;
  } else if (cs.encoder == nullptr) {
    // Lines go into the file bottom-up and padded to whole words. A bottom-up frame whose lines
    // need no padding is the stored bitmap already; others are laid out in the frame buffer.
    const uint8_t* stored = data;
    if (m_bTopDown || cs.storedStride != cs.sourceStride) {
      for (int y = 0; y < m_nHeight; ++y) {
        const int sourceLine = m_bTopDown ? m_nHeight - 1 - y : y;
        std::memcpy(cs.frameBuffer.data() + static_cast<size_t>(y) * static_cast<size_t>(cs.storedStride),
                    data + static_cast<size_t>(sourceLine) * static_cast<size_t>(cs.sourceStride),
                    static_cast<size_t>(cs.sourceStride));
      }
      stored = cs.frameBuffer.data();
    }
    AVPacket* pkt = cs.packet;
    pkt->data = const_cast<uint8_t*>(stored);
    pkt->size = cs.storedStride * m_nHeight;
    pkt->pts = pkt->dts = position;
    pkt->duration = 1;
    pkt->flags = key ? AV_PKT_FLAG_KEY : 0;
    failed = StoreVideoPacket(pkt, AVRational{1, m_nRate});
    pkt->data = nullptr;
    pkt->size = 0;
  } else {
    // Encoders take pictures top-down: a bottom-up frame is read from its last line upwards.
    const uint8_t* source[1] = {data};
    int stride[1] = {cs.sourceStride};
    if (!m_bTopDown) {
      source[0] = data + static_cast<size_t>(m_nHeight - 1) * static_cast<size_t>(cs.sourceStride);
      stride[0] = -cs.sourceStride;
    }
    if (av_frame_make_writable(cs.frame) < 0) {
      failed = -1;
    } else {
      sws_scale(cs.scaler, source, stride, 0, m_nHeight, cs.frame->data, cs.frame->linesize);
      cs.frame->pts = position;
      // A fixed quantiser is read from each picture, not from the encoder's settings.
      cs.frame->quality = cs.encoder->global_quality;
      cs.frame->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
      if (avcodec_send_frame(cs.encoder, cs.frame) < 0)
        failed = -1;
      else
        failed = WriteEncodedPackets();
    }
  }

  // The position advances also for a failed frame: it leaves a gap, later frames keep their
  // times.
  ++m_nVideoFrames;
  // The file's buffer reaches the disk now and then: its error shows on a later write.
  if (failed == 0 && m_pAVIFileInterface->pb != nullptr && m_pAVIFileInterface->pb->error < 0) failed = -1;
  m_nState.store(AviState::kIdle);
  if (failed != 0) {
    NoteFailure(-1);
    ++m_nWriteErrors;
    return AviStatus::kWriteRefused;
  }
  return AviStatus::kDone;
}

int AviWriter::WriteAudio(const uint8_t* data, uint32_t length) {
  std::lock_guard<std::mutex> lock(m_WriteLock);
  // Refused without touching the streams when no file is open.
  if (const int refused = RefusalInState(m_nState.load()); refused != AviStatus::kDone) return refused;
  if (length == 0) return AviStatus::kDone;
  if (data == nullptr) return AviStatus::kNoData;
  // One chunk of the file holds at most this much; no recorder packet comes near it.
  if (length > (1u << 30)) return AviStatus::kWriteRefused;

  const uint32_t align = m_wBlockAlign;
  const uint32_t total = m_nAudioCarry + length;
  const uint32_t samples = total / align;
  const uint32_t bytes = samples * align;
  const uint8_t* out = data;
  if (m_nAudioCarry != 0 || m_nAudioFormat == kAudioSignedPcm8) {
    if (m_AudioBuffer.size() < total) m_AudioBuffer.resize(total);
    std::memcpy(m_AudioBuffer.data(), m_AudioCarry, m_nAudioCarry);
    std::memcpy(m_AudioBuffer.data() + m_nAudioCarry, data, length);
    // Carried bytes were turned already; only the new ones are.
    if (m_nAudioFormat == kAudioSignedPcm8)
      for (uint32_t i = m_nAudioCarry; i < total; ++i) m_AudioBuffer[i] ^= 0x80;
    out = m_AudioBuffer.data();
  }

  m_nState.store(AviState::kWriting);
  int result = 0;
  if (bytes > 0) {
    AVPacket* pkt = m_pAviCompressedStream->packet;
    pkt->data = const_cast<uint8_t*>(out);
    pkt->size = static_cast<int>(bytes);
    pkt->pts = pkt->dts = m_nAudioSamples.load();
    pkt->duration = samples;
    pkt->flags = AV_PKT_FLAG_KEY;
    pkt->stream_index = m_pAudioStreamInterface->index;
    av_packet_rescale_ts(pkt, AVRational{1, m_nSampleRate}, m_pAudioStreamInterface->time_base);
    result = av_write_frame(m_pAVIFileInterface, pkt);
    pkt->data = nullptr;
    pkt->size = 0;
  }
  m_nAudioCarry = static_cast<uint16_t>(total - bytes);
  std::memcpy(m_AudioCarry, out + bytes, m_nAudioCarry);
  m_nAudioSamples += static_cast<int>(samples);
  if (result >= 0 && m_pAVIFileInterface->pb != nullptr && m_pAVIFileInterface->pb->error < 0) result = -1;
  m_nState.store(AviState::kIdle);
  if (result < 0) NoteFailure(result);
  return result < 0 ? AviStatus::kWriteRefused : AviStatus::kDone;
}

int AviWriter::Close() {
  const int state = m_nState.load();
  if (state == AviState::kClosed) return AviStatus::kDone;
  if (state == AviState::kClosing) return AviStatus::kClosing;
  if (state == AviState::kOpening) return AviStatus::kOpening;

  // Taking the lock waits for a write in progress, however long it takes: the streams must not
  // be freed under it.
  std::lock_guard<std::mutex> lock(m_WriteLock);
  m_nState.store(AviState::kClosing);
  ReleaseAll(true);
  if (m_bFormatReady && m_nVideoFrames == 0) RemoveFile(m_szFileName);
  m_szFileName.clear();
  m_bFileCreated = false;
  m_nAudioCarry = 0;
  m_nState.store(AviState::kClosed);
  return AviStatus::kDone;
}

}  // namespace orvane::avi
