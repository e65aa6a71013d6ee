/*
 * Writes exported video into a Matroska, MP4 or AVI file through FFmpeg. Open checks the
 * configuration, builds the container, a video stream (uncompressed BGR24 frames or an encoder
 * from the compressor table), optional sound and subtitle streams, and writes the header.
 * WritePicture, WriteRgb32 and RepeatFrame fill the current frame and hand it to EncodeCurrent;
 * WriteAudio and WriteSubtitle feed the other streams; Close flushes the encoders and finishes the
 * file. Every FFmpeg object of one open file lives in State, and frames_ numbers the frames and
 * gives their times.
 */
#include "avi/media_writer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <vector>

#include "audio/g711.h"
#include "avi/compressor_table.h"
#include "avi/video_compressor.h"
#include "codec/colour_convert.h"
#include "codec/picture_stretch.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace orvane::avi {

namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::string Lower(std::string s) {
  // The cast to unsigned char keeps tolower defined for bytes above 127, which a plain char may
  // hold as negative.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The text sample description of a 3GPP timed-text track (3GPP TS 26.245): no display flags,
// centred at the bottom, transparent background, one white style in the default font. MP4
// players need it before the first sample.
const uint8_t kTextSampleEntry[] = {
    0x00, 0x00, 0x00, 0x00,                          // displayFlags
    0x01, 0xFF,                                      // horizontal centre, vertical bottom
    0x00, 0x00, 0x00, 0x00,                          // background colour
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // default text box
    0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x12,  // style: chars 0-0, font 1, plain, 18
    0xFF, 0xFF, 0xFF, 0xFF,                          // white
    0x00, 0x00, 0x00, 0x12, 'f',  't',  'a',  'b',   // font table
    0x00, 0x01, 0x00, 0x01, 0x05, 'S',  'e',  'r',  'i', 'f'};

}  // namespace

bool ContainerForPath(const std::string& path, Container* container) {
  // Only a dot after the last slash starts an extension: "/rec.d/clip" gives false, while
  // "/rec/clip.MP4" gives "mp4" and so MP4.
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return ContainerFromName(Lower(path.substr(dot + 1)), container);
}

const char* ContainerExtension(Container container) {
  // Any value other than MP4 and AVI gives Matroska's extension.
  switch (container) {
    case Container::kMp4:
      return "mp4";
    case Container::kAvi:
      return "avi";
    default:
      return "mkv";
  }
}

bool ContainerFromName(const std::string& name, Container* container) {
  // Case does not matter; on an unknown name *container is left as it was.
  const std::string n = Lower(name);
  if (n == "mkv")
    *container = Container::kMkv;
  else if (n == "mp4")
    *container = Container::kMp4;
  else if (n == "avi")
    *container = Container::kAvi;
  else
    return false;
  return true;
}

std::string DefaultExportCodec() {
  return FindCompressor(kCompressorH264) ? kCompressorH264 : kCompressorMjpeg;
}

void QuietMediaLibraries() { av_log_set_level(AV_LOG_ERROR); }

// Null pointers mark parts never made, so the destructor frees a half-built file as well as a
// finished one.
struct MediaWriter::State {
  AVFormatContext* file = nullptr;
  bool fileOpen = false;
  bool headerWritten = false;
  // Video.
  AVStream* video = nullptr;
  AVCodecContext* encoder = nullptr;  // null: frames stored uncompressed
  AVFrame* yuv = nullptr;             // the line-doubled full-range 4:2:0 frame
  AVFrame* encoded = nullptr;         // the encoder's format when it is not that one
  SwsContext* toEncoder = nullptr;
  SwsContext* fromRgb = nullptr;   // composed pictures to the encoder's format
  std::vector<uint8_t> raw;        // uncompressed: 24-bit rows as the container stores them
  std::vector<uint8_t> stretched;  // a picture of another size, at the frame's
  std::vector<uint8_t> scratch;
  bool rawBottomUp = false;
  bool haveFrame = false;
  AVPacket* packet = nullptr;
  // Sound.
  AVStream* audio = nullptr;
  AVCodecContext* aac = nullptr;  // MP4 only
  AVFrame* audioFrame = nullptr;
  std::vector<float> pending;  // decoded samples not yet in an AAC frame
  int64_t audioSamples = 0;    // samples stored (or given to the AAC encoder)
  // Subtitles.
  AVStream* text = nullptr;

  ~State() {
    // A file whose header was written but which Close never finished gets its trailer here, before
    // the output is closed; Close clears headerWritten so this does not run twice.
    if (headerWritten && file != nullptr) av_write_trailer(file);
    if (fileOpen) avio_closep(&file->pb);
    avformat_free_context(file);
    avcodec_free_context(&encoder);
    avcodec_free_context(&aac);
    av_frame_free(&yuv);
    av_frame_free(&encoded);
    av_frame_free(&audioFrame);
    av_packet_free(&packet);
    sws_freeContext(toEncoder);
    sws_freeContext(fromRgb);
  }
};

MediaWriter::MediaWriter() = default;
MediaWriter::~MediaWriter() = default;

// Only the first reason is kept, so a failure caused by an earlier one does not hide it; returning
// false lets callers write return Fail(...).
bool MediaWriter::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  return false;
}

bool MediaWriter::Open(const std::string& path, const MediaWriterConfig& config, std::string* error) {
  s_ = std::make_unique<State>();
  config_ = config;
  frames_ = 0;
  error_.clear();
  // Open reports through *error rather than error_; resetting s_ lets State's destructor close
  // whatever was opened so far.
  auto fail = [&](const std::string& why) {
    *error = why;
    s_.reset();
    return false;
  };
  // The frame is twice a picture's height and 4:2:0 chroma halves that again, so the height must
  // split by four: a 576-row frame takes 288-line pictures with 144 chroma rows.
  if (config.width <= 0 || config.height <= 0 || config.width % 2 != 0 || config.height % 4 != 0 ||
      config.rate <= 0)
    return fail("the picture size does not fit a video file");
  const CompressorEntry* entry = FindCompressorEntry(config.codec.c_str());
  if (entry == nullptr || !CompressorAvailable(*entry))
    return fail("this build has no " + config.codec + " encoder");
  const bool uncompressed = entry->encoders[0] == nullptr;
  if (uncompressed && config.container == Container::kMp4)
    return fail("MP4 files cannot hold uncompressed frames; choose .mkv or .avi");

  State& s = *s_;
  const char* muxer = config.container == Container::kMp4   ? "mp4"
                      : config.container == Container::kAvi ? "avi"
                                                            : "matroska";
  int r = avformat_alloc_output_context2(&s.file, nullptr, muxer, path.c_str());
  if (r < 0 || s.file == nullptr) return fail("the container cannot be set up");
  if ((r = avio_open(&s.file->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) return fail(AvError(r));
  s.fileOpen = true;
  // When the container keeps codec headers apart from the packets, the encoders below are asked to
  // put theirs in extradata.
  const bool globalHeader = (s.file->oformat->flags & AVFMT_GLOBALHEADER) != 0;

  // The recorded time of the first picture travels with the file.
  if (config.creationTime >= 0) {
    // creationTime is seconds since the epoch; the text is UTC with a zero fraction.
    const time_t t = static_cast<time_t>(config.creationTime);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char iso[40];
    std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
    av_dict_set(&s.file->metadata, "creation_time", iso, 0);
    if (config.container == Container::kAvi && !config.localTime.empty())
      av_dict_set(&s.file->metadata, "date", config.localTime.c_str(), 0);
  }

  const int W = config.width, H2 = config.height;
  s.video = avformat_new_stream(s.file, nullptr);
  if (s.video == nullptr) return fail("the video stream cannot be made");
  // A time base of one frame makes a frame's number its time; the muxer may change it at the
  // header, hence the rescaling of every packet.
  s.video->time_base = AVRational{1, config.rate};
  s.video->avg_frame_rate = AVRational{config.rate, 1};
  s.video->r_frame_rate = AVRational{config.rate, 1};
  s.packet = av_packet_alloc();
  s.yuv = av_frame_alloc();
  if (s.packet == nullptr || s.yuv == nullptr) return fail("out of memory");
  // In full-range 4:2:0, luma 0 with chroma 128 is black, which is what is encoded until the first
  // picture arrives.
  s.yuv->format = AV_PIX_FMT_YUVJ420P;
  s.yuv->width = W;
  s.yuv->height = H2;
  if (av_frame_get_buffer(s.yuv, 0) < 0) return fail("out of memory");
  // Black until the first picture.
  std::memset(s.yuv->data[0], 0, static_cast<size_t>(s.yuv->linesize[0]) * H2);
  std::memset(s.yuv->data[1], 128, static_cast<size_t>(s.yuv->linesize[1]) * H2 / 2);
  std::memset(s.yuv->data[2], 128, static_cast<size_t>(s.yuv->linesize[2]) * H2 / 2);

  AVCodecParameters* par = s.video->codecpar;
  if (uncompressed) {
    // Frames are built bottom-up as an AVI export builds them; Matroska reads rows top-down.
    s.rawBottomUp = config.container == Container::kAvi;
    // raw holds one 24-bit frame, all zero so it starts black; scratch is the work area
    // MakeStretchedAviFrame receives.
    s.raw.assign(static_cast<size_t>(W) * H2 * 3, 0);
    s.scratch.resize(static_cast<size_t>(3) * 640 * 288);
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_RAWVIDEO;
    par->format = AV_PIX_FMT_BGR24;
    par->width = W;
    par->height = H2;
    par->bits_per_coded_sample = 24;
  } else {
    const AVCodec* codec = FindCompressorEncoder(*entry);
    s.encoder = avcodec_alloc_context3(codec);
    if (s.encoder == nullptr) return fail("the encoder cannot be made");
    AVCodecContext* enc = s.encoder;
    // The decoder's samples are full range: kept so where the encoder takes them that way.
    AVPixelFormat format = AV_PIX_FMT_NONE;
    // An encoder that accepts full-range 4:2:0 takes yuv unconverted; otherwise FFmpeg picks the
    // format nearest the entry's preferred one, or plain 4:2:0.
    for (const AVPixelFormat* f = codec->pix_fmts; f != nullptr && *f != AV_PIX_FMT_NONE; ++f)
      if (*f == AV_PIX_FMT_YUVJ420P) format = *f;
    if (format == AV_PIX_FMT_NONE)
      format = avcodec_find_best_pix_fmt_of_list(
          codec->pix_fmts,
          entry->preferredFormat == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : entry->preferredFormat, 0,
          nullptr);
    enc->width = W;
    enc->height = H2;
    enc->pix_fmt = format;
    enc->time_base = AVRational{1, config.rate};
    enc->framerate = AVRational{config.rate, 1};
    enc->sample_aspect_ratio = AVRational{1, 1};
    enc->color_range = AVCOL_RANGE_JPEG;
    enc->colorspace = AVCOL_SPC_BT470BG;
    enc->thread_count = std::max(1, config.encoderThreads);
    // Without B-frames each packet leaves the encoder in the order its frame went in.
    enc->max_b_frames = 0;
    if (globalHeader) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Constant quality 23 at the veryfast preset, with a key frame at most every ten seconds: 250
    // frames at 25 per second.
    if (std::strcmp(codec->name, "libx264") == 0) {
      // What the README promises: good quality at a size that suits hours of cameras.
      av_opt_set(enc->priv_data, "preset", "veryfast", 0);
      av_opt_set_double(enc->priv_data, "crf", 23.0, 0);
      enc->gop_size = 10 * config.rate;
    } else if (!entry->lossless) {
      enc->flags |= AV_CODEC_FLAG_QSCALE;
      enc->global_quality = FF_QP2LAMBDA * 4;
      enc->gop_size = config.rate;
    }
    if ((r = avcodec_open2(enc, codec, nullptr)) < 0)
      return fail("the " + config.codec + " encoder refused the pictures (" + AvError(r) + ")");
    if (avcodec_parameters_from_context(par, enc) < 0) return fail("the video stream cannot be described");
    // Only an encoder needing another format gets a second frame and a converter.
    if (format != AV_PIX_FMT_YUVJ420P) {
      s.encoded = av_frame_alloc();
      if (s.encoded == nullptr) return fail("out of memory");
      s.encoded->format = format;
      s.encoded->width = W;
      s.encoded->height = H2;
      if (av_frame_get_buffer(s.encoded, 0) < 0) return fail("out of memory");
      s.toEncoder =
          sws_getContext(W, H2, AV_PIX_FMT_YUVJ420P, W, H2, format, SWS_POINT, nullptr, nullptr, nullptr);
      if (s.toEncoder == nullptr) return fail("the pictures cannot be converted for the encoder");
    }
  }

  // Sound arrives as A-law bytes, one per mono sample; MP4 re-encodes it as AAC, while the other
  // containers store the bytes unchanged.
  if (config.audio) {
    s.audio = avformat_new_stream(s.file, nullptr);
    if (s.audio == nullptr) return fail("the sound stream cannot be made");
    if (config.container == Container::kMp4) {
      const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
      if (aac == nullptr) return fail("this build has no AAC encoder");
      s.aac = avcodec_alloc_context3(aac);
      if (s.aac == nullptr) return fail("the AAC encoder cannot be made");
      s.aac->sample_fmt = AV_SAMPLE_FMT_FLTP;
      s.aac->sample_rate = config.sampleRate;
      av_channel_layout_default(&s.aac->ch_layout, 1);
      s.aac->bit_rate = 48000;
      s.aac->time_base = AVRational{1, config.sampleRate};
      if (globalHeader) s.aac->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      if ((r = avcodec_open2(s.aac, aac, nullptr)) < 0)
        return fail("the AAC encoder refused the sound (" + AvError(r) + ")");
      if (avcodec_parameters_from_context(s.audio->codecpar, s.aac) < 0)
        return fail("the sound stream cannot be described");
      s.audioFrame = av_frame_alloc();
      if (s.audioFrame == nullptr) return fail("out of memory");
      s.audioFrame->format = AV_SAMPLE_FMT_FLTP;
      // The buffer fits the encoder's fixed frame length; EncodeAudioFrames lowers nb_samples only
      // for a last, shorter frame.
      s.audioFrame->nb_samples = s.aac->frame_size;
      s.audioFrame->sample_rate = config.sampleRate;
      av_channel_layout_default(&s.audioFrame->ch_layout, 1);
      if (av_frame_get_buffer(s.audioFrame, 0) < 0) return fail("out of memory");
    } else {
      AVCodecParameters* a = s.audio->codecpar;
      a->codec_type = AVMEDIA_TYPE_AUDIO;
      a->codec_id = AV_CODEC_ID_PCM_ALAW;
      a->sample_rate = config.sampleRate;
      av_channel_layout_default(&a->ch_layout, 1);
      a->bits_per_coded_sample = 8;
      a->block_align = 1;
      // One byte per sample: 8000 Hz gives 64000 bits per second.
      a->bit_rate = int64_t{config.sampleRate} * 8;
    }
    s.audio->time_base = AVRational{1, config.sampleRate};
  }

  // AVI gets no subtitle stream even when asked; MP4 uses 3GPP timed text and Matroska SubRip.
  if (config.subtitles && config.container != Container::kAvi) {
    s.text = avformat_new_stream(s.file, nullptr);
    if (s.text == nullptr) return fail("the subtitle stream cannot be made");
    AVCodecParameters* t = s.text->codecpar;
    t->codec_type = AVMEDIA_TYPE_SUBTITLE;
    t->codec_id = config.container == Container::kMp4 ? AV_CODEC_ID_MOV_TEXT : AV_CODEC_ID_SUBRIP;
    if (t->codec_id == AV_CODEC_ID_MOV_TEXT) {
      // FFmpeg reads extradata with zeroed padding past its end, so the padding is allocated too.
      t->extradata =
          static_cast<uint8_t*>(av_mallocz(sizeof kTextSampleEntry + AV_INPUT_BUFFER_PADDING_SIZE));
      if (t->extradata == nullptr) return fail("out of memory");
      std::memcpy(t->extradata, kTextSampleEntry, sizeof kTextSampleEntry);
      t->extradata_size = sizeof kTextSampleEntry;
    }
    s.text->time_base = AVRational{1, 1000};
    av_dict_set(&s.text->metadata, "title", "Recorded time", 0);
  }

  AVDictionary* options = nullptr;
  // Set together with rawBottomUp, so the AVI header describes the bottom-up rows EncodeCurrent
  // copies unchanged.
  if (uncompressed && config.container == Container::kAvi) av_dict_set(&options, "flipped_raw_rgb", "1", 0);
  // Matroska keeps uncompressed frames only the way AVI does (a bitmap header).
  if (uncompressed && config.container == Container::kMkv) av_dict_set(&options, "allow_raw_vfw", "1", 0);
  r = avformat_write_header(s.file, &options);
  av_dict_free(&options);
  if (r < 0) return fail("the file's header cannot be written (" + AvError(r) + ")");
  s.headerWritten = true;
  return true;
}

// picture is planar 4:2:0, luma then two chroma planes, at half the frame's height. Encoded files
// stretch it to width by half height, then double its lines into yuv.
bool MediaWriter::WritePicture(const uint8_t* picture, int pw, int ph) {
  if (!s_) return Fail("the file is not open");
  State& s = *s_;
  const int W = config_.width, H = config_.height / 2;
  if (pw <= 0 || ph <= 0 || pw > 720 || ph > 576) return Fail("a picture has an impossible size");
  if (!s.encoder) {
    // Exactly the frames of an AVI export, bottom-up; the top line of the shown frame is black.
    uint8_t* frame = s.raw.data();
    if (pw == W && ph == H)
      codec::MakeAviFrame(frame, picture, W, H);
    else
      codec::MakeStretchedAviFrame(frame, W, H, picture, pw, ph, s.scratch.data());
    s.haveFrame = true;
    return EncodeCurrent();
  }
  const uint8_t* src = picture;
  if (pw != W || ph != H) {
    // Nearest neighbour in each plane, as the video window stretches a picture into its cell.
    s.stretched.resize(static_cast<size_t>(W) * H * 3 / 2);
    uint8_t* out = s.stretched.data();
    // For a 352 by 288 picture: luma at 0, first chroma plane at 101376, second at 126720.
    const uint8_t* planes[3] = {picture, picture + pw * ph, picture + pw * ph + pw * ph / 4};
    uint8_t* dst[3] = {out, out + W * H, out + W * H + W * H / 4};
    for (int p = 0; p < 3; ++p) {
      const int sw = p == 0 ? pw : pw / 2, sh = p == 0 ? ph : ph / 2;
      const int dw = p == 0 ? W : W / 2, dh = p == 0 ? H : H / 2;
      for (int y = 0; y < dh; ++y) {
        const uint8_t* row = planes[p] + static_cast<size_t>(codec::NearestSourceIndex(y, dh, sh)) * sw;
        uint8_t* d = dst[p] + static_cast<size_t>(y) * dw;
        for (int x = 0; x < dw; ++x) d[x] = row[codec::NearestSourceIndex(x, dw, sw)];
      }
    }
    src = out;
  }
  // Each picture line twice the height: the lines on the odd rows, their averages between, as
  // an AVI export doubles them; chroma rows repeated.
  if (av_frame_make_writable(s.yuv) < 0) return Fail("out of memory");
  const int ly = s.yuv->linesize[0];
  uint8_t* Y = s.yuv->data[0];
  for (int k = 0; k < H; ++k)
    std::memcpy(Y + static_cast<size_t>(2 * k + 1) * ly, src + static_cast<size_t>(k) * W, W);
  std::memcpy(Y, src, W);
  for (int k = 0; k + 1 < H; ++k) {
    const uint8_t* a = src + static_cast<size_t>(k) * W;
    const uint8_t* b = a + W;
    uint8_t* d = Y + static_cast<size_t>(2 * k + 2) * ly;
    for (int x = 0; x < W; ++x) d[x] = static_cast<uint8_t>((a[x] + b[x]) >> 1);
  }
  // Each of the H/2 chroma rows is written twice, giving the H rows a 2H-line frame needs.
  for (int p = 1; p < 3; ++p) {
    const uint8_t* plane = src + W * H + (p == 2 ? W * H / 4 : 0);
    const int l = s.yuv->linesize[p];
    for (int j = 0; j < H / 2; ++j) {
      std::memcpy(s.yuv->data[p] + static_cast<size_t>(2 * j) * l, plane + static_cast<size_t>(j) * (W / 2),
                  W / 2);
      std::memcpy(s.yuv->data[p] + static_cast<size_t>(2 * j + 1) * l,
                  plane + static_cast<size_t>(j) * (W / 2), W / 2);
    }
  }
  s.haveFrame = true;
  return EncodeCurrent();
}

// pixels is a whole frame in blue, green, red, unused bytes, rows stride apart. Uncompressed, the
// fourth byte is dropped and the first row is stored last.
bool MediaWriter::WriteRgb32(const uint8_t* pixels, int stride) {
  if (!s_) return Fail("the file is not open");
  State& s = *s_;
  const int W = config_.width, H2 = config_.height;
  if (!s.encoder) {
    for (int y = 0; y < H2; ++y) {
      const uint8_t* in = pixels + static_cast<size_t>(y) * stride;
      uint8_t* out = s.raw.data() + static_cast<size_t>(H2 - 1 - y) * W * 3;
      for (int x = 0; x < W; ++x) {
        out[3 * x] = in[4 * x];
        out[3 * x + 1] = in[4 * x + 1];
        out[3 * x + 2] = in[4 * x + 2];
      }
    }
    s.haveFrame = true;
    return EncodeCurrent();
  }
  if (s.fromRgb == nullptr) {
    s.fromRgb = sws_getContext(W, H2, AV_PIX_FMT_BGR0, W, H2, AV_PIX_FMT_YUVJ420P, SWS_POINT, nullptr,
                               nullptr, nullptr);
    if (s.fromRgb == nullptr) return Fail("the composed pictures cannot be converted");
    // Full-range BT.601 both ways, as the decoder's samples are.
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    // Range 1 on both sides is full range; brightness 0 and contrast and saturation 1 << 16, 1.0
    // in 16.16 fixed point, leave colours unchanged.
    sws_setColorspaceDetails(s.fromRgb, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
  }
  if (av_frame_make_writable(s.yuv) < 0) return Fail("out of memory");
  const uint8_t* in[1] = {pixels};
  const int inStride[1] = {stride};
  sws_scale(s.fromRgb, in, inStride, 0, H2, s.yuv->data, s.yuv->linesize);
  s.haveFrame = true;
  return EncodeCurrent();
}

bool MediaWriter::RepeatFrame() {
  if (!s_) return Fail("the file is not open");
  // Before any picture an uncompressed frame is cleared to black; the encoded frame is already
  // black from Open.
  if (!s_->encoder && !s_->haveFrame) std::fill(s_->raw.begin(), s_->raw.end(), 0);
  return EncodeCurrent();
}

// EAGAIN (more input needed) and EOF (flush complete) both end normally. Packets move from the
// encoder's time base to the stream's.
bool MediaWriter::Drain(int streamIndex, void* codecContext) {
  State& s = *s_;
  AVCodecContext* c = static_cast<AVCodecContext*>(codecContext);
  AVStream* st = s.file->streams[streamIndex];
  for (;;) {
    const int r = avcodec_receive_packet(c, s.packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return Fail("the encoder failed (" + AvError(r) + ")");
    s.packet->stream_index = streamIndex;
    av_packet_rescale_ts(s.packet, c->time_base, st->time_base);
    // The write takes the packet's data, leaving it empty for the next receive.
    const int w = av_interleaved_write_frame(s.file, s.packet);
    if (w < 0) return Fail(AvError(w));
  }
}

bool MediaWriter::EncodeCurrent() {
  State& s = *s_;
  // The number is taken before any step that may fail, so a failed frame still uses its time slot.
  const int64_t pts = frames_++;
  if (!s.encoder) {
    AVPacket* p = s.packet;
    av_packet_unref(p);
    if (av_new_packet(p, static_cast<int>(s.raw.size())) < 0) return Fail("out of memory");
    if (s.rawBottomUp) {
      std::memcpy(p->data, s.raw.data(), s.raw.size());
    } else {
      const size_t row = static_cast<size_t>(config_.width) * 3;
      // Packet row y gets raw row height-1-y: for 576 rows, packet row 0 is raw row 575.
      for (int y = 0; y < config_.height; ++y)
        std::memcpy(p->data + y * row, s.raw.data() + static_cast<size_t>(config_.height - 1 - y) * row, row);
    }
    p->pts = p->dts = pts;
    p->duration = 1;
    p->flags = AV_PKT_FLAG_KEY;
    p->stream_index = s.video->index;
    av_packet_rescale_ts(p, AVRational{1, config_.rate}, s.video->time_base);
    const int r = av_interleaved_write_frame(s.file, p);
    return r < 0 ? Fail(AvError(r)) : true;
  }
  AVFrame* f = s.yuv;
  if (s.encoded != nullptr) {
    if (av_frame_make_writable(s.encoded) < 0) return Fail("out of memory");
    sws_scale(s.toEncoder, s.yuv->data, s.yuv->linesize, 0, config_.height, s.encoded->data,
              s.encoded->linesize);
    f = s.encoded;
  }
  f->pts = pts;
  // NONE lets the encoder choose each frame's type; with AV_CODEC_FLAG_QSCALE it reads its
  // quantiser from quality.
  f->pict_type = AV_PICTURE_TYPE_NONE;
  f->quality = s.encoder->global_quality;
  const int r = avcodec_send_frame(s.encoder, f);
  if (r < 0) return Fail("the encoder refused a frame (" + AvError(r) + ")");
  return Drain(s.video->index, s.encoder);
}

bool MediaWriter::WriteAudio(const uint8_t* alaw, uint32_t length) {
  if (!s_) return Fail("the file is not open");
  State& s = *s_;
  // Without a sound stream, or with no bytes, nothing is written and the call succeeds.
  if (s.audio == nullptr || length == 0) return true;
  if (s.aac == nullptr) {
    AVPacket* p = s.packet;
    av_packet_unref(p);
    if (av_new_packet(p, static_cast<int>(length)) < 0) return Fail("out of memory");
    std::memcpy(p->data, alaw, length);
    // Times count samples: after 8000 bytes at 8000 Hz the next packet starts at one second.
    p->pts = p->dts = s.audioSamples;
    p->duration = length;
    p->flags = AV_PKT_FLAG_KEY;
    p->stream_index = s.audio->index;
    // In samples; the muxer may have chosen its own time base for the stream.
    av_packet_rescale_ts(p, AVRational{1, config_.sampleRate}, s.audio->time_base);
    s.audioSamples += length;
    const int r = av_interleaved_write_frame(s.file, p);
    return r < 0 ? Fail(AvError(r)) : true;
  }
  // Each byte expands to a 16-bit sample divided by 32768, giving floats in [-1, 1), queued until
  // a whole encoder frame is ready.
  for (uint32_t i = 0; i < length; ++i)
    s.pending.push_back(audio::g711_detail::ExpandAlaw(alaw[i]) / 32768.0f);
  return EncodeAudioFrames(false);
}

// With frame_size 1024 and 2500 queued, two frames go and 452 samples wait; a flush sends those
// 452 as a shorter frame. Used samples are removed once, after the loop.
bool MediaWriter::EncodeAudioFrames(bool flush) {
  State& s = *s_;
  const size_t n = static_cast<size_t>(s.aac->frame_size);
  size_t used = 0;
  while (s.pending.size() - used >= n || (flush && s.pending.size() > used)) {
    const size_t take = std::min(n, s.pending.size() - used);
    if (av_frame_make_writable(s.audioFrame) < 0) return Fail("out of memory");
    s.audioFrame->nb_samples = static_cast<int>(take);
    std::memcpy(s.audioFrame->data[0], s.pending.data() + used, take * sizeof(float));
    s.audioFrame->pts = s.audioSamples;
    s.audioSamples += static_cast<int64_t>(take);
    used += take;
    const int r = avcodec_send_frame(s.aac, s.audioFrame);
    if (r < 0) return Fail("the AAC encoder refused the sound (" + AvError(r) + ")");
    if (!Drain(s.audio->index, s.aac)) return false;
  }
  s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(used));
  return true;
}

// Shows text over frames firstFrame to firstFrame + frames - 1; with no text stream, as in AVI, it
// succeeds without writing.
bool MediaWriter::WriteSubtitle(int64_t firstFrame, int64_t frames, const std::string& text) {
  if (!s_) return Fail("the file is not open");
  State& s = *s_;
  if (s.text == nullptr) return true;
  std::string body = text;
  if (s.text->codecpar->codec_id == AV_CODEC_ID_MOV_TEXT) {
    // 3GPP text samples start with the length as two big-endian bytes, so at most 65535 bytes of
    // text are kept.
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(text.size(), 0xFFFF));
    body = std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)} + text.substr(0, n);
  }
  AVPacket* p = s.packet;
  av_packet_unref(p);
  if (av_new_packet(p, static_cast<int>(body.size())) < 0) return Fail("out of memory");
  std::memcpy(p->data, body.data(), body.size());
  // Milliseconds, rounded the way the frames' times are.
  p->pts = p->dts = firstFrame * 1000 / config_.rate;
  p->duration = (firstFrame + frames) * 1000 / config_.rate - p->pts;
  p->flags = AV_PKT_FLAG_KEY;
  p->stream_index = s.text->index;
  av_packet_rescale_ts(p, AVRational{1, 1000}, s.text->time_base);
  const int r = av_interleaved_write_frame(s.file, p);
  return r < 0 ? Fail(AvError(r)) : true;
}

bool MediaWriter::Close() {
  // Without an open file Close only reports whether a reason was recorded.
  if (!s_) return error_.empty();
  State& s = *s_;
  if (error_.empty() && s.encoder != nullptr) {
    // A null frame asks the video encoder for its delayed packets, which Drain writes; flushing is
    // skipped once an error is recorded.
    if (avcodec_send_frame(s.encoder, nullptr) >= 0) Drain(s.video->index, s.encoder);
  }
  // The queued samples go out as a last shorter frame before the null frame ends the sound; after
  // that the encoder takes no more frames.
  if (error_.empty() && s.aac != nullptr && EncodeAudioFrames(true)) {
    if (avcodec_send_frame(s.aac, nullptr) >= 0) Drain(s.audio->index, s.aac);
  }
  int r = 0;
  // Each step clears its flag so State's destructor does not repeat it; failures are recorded, and
  // the file is still closed.
  if (s.headerWritten) {
    r = av_write_trailer(s.file);
    s.headerWritten = false;
    if (r < 0) Fail("the file cannot be finished (" + AvError(r) + ")");
  }
  if (s.fileOpen) {
    r = avio_closep(&s.file->pb);
    s.fileOpen = false;
    if (r < 0) Fail("the file cannot be finished (" + AvError(r) + ")");
  }
  s_.reset();
  return error_.empty();
}

}  // namespace orvane::avi
