// The front end of the video decoder: checks a video frame, reads its header for the stream
// flavour in force, indexes its slices and derives the picture size; then decodes the slices
// into a caller-owned planar YCbCr 4:2:0 picture.
#pragma once

#include <cstdint>

#include "codec/idct.h"
#include "codec/slice_decoder.h"

namespace orvane::codec {

class VideoDecoder {
 public:
  VideoDecoder();
  virtual ~VideoDecoder();

  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Selects the stream flavour (0..6) and re-runs the processor's transform choice. Returns 1;
  // 0 for a flavour outside 0..6, which leaves the decoder as it was.
  int Init(int format);

  // Checks the frame (start code included) and reads its header and slice index. Returns 0
  // when the frame is rejected, otherwise the offset at which the slice search stopped (> 5).
  // Header fields, slice index and geometry stay changed also when the frame is rejected.
  uint32_t ParseFrame(const uint8_t* data, uint32_t length);

  // Decodes the frame last given to ParseFrame into `picture` (at least W x H x 3/2 bytes).
  // 1 for a fully decoded frame; 0 when refused (nothing written) or when a slice was bad
  // (what was decoded before the bad slice stays in the picture).
  int DecodeFrame(const uint8_t* data, uint32_t length, uint8_t* picture);

  // Whether DecodeFrame would give 1 for the frame ParseFrame just read, found without decoding
  // it: for callers that count pictures and keep none.
  bool FrameDecodes(const uint8_t* data, uint32_t length) const;

  // The frame last given to ParseFrame as the slice decoder takes it. Its offsets point into
  // this decoder: copy them to keep the frame past the next ParseFrame.
  SliceFrame ParsedSlices() const;

  int GetWidth() const { return pictureWidth; }
  int GetHeight() const { return pictureHeight; }
  int GetChannel() const { return channel; }

  // Overrides the transform chosen for this processor; a kind this build lacks falls back to
  // the portable one. Init makes the processor's choice again.
  void SetIdct(IdctKind kind);
  IdctKind GetIdct() const { return idctKind_; }

  // Header fields; the playback thread reads the dual-channel ones directly.
  int format = 0;
  uint32_t startCodeWindow = 0xFFFFFFFFu;
  int channel = 0;
  uint16_t sequenceValue = 0;  // flavour 2 only
  int channelA = 0;            // flavour 5 only, as are the four below
  int channelB = 0;
  int dualChannel = 0;
  int channelAAbsent = 0;
  int channelBAbsent = 0;

  // State of the frame last parsed, accepted or not.
  int quantiserScale = 0;
  int allBlocksCoded = 0;
  int pictureWidth = 0;
  int pictureHeight = 0;
  int sliceCount = 0;  // slice start codes found; only the first kMaxSlices are indexed
  uint32_t sliceOffsets[kMaxSlices] = {};

 private:
  SliceDecoder slices_;
  IdctKind idctKind_ = IdctKind::Portable;
};

}  // namespace orvane::codec
