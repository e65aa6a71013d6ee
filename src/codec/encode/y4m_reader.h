// Reads YUV4MPEG2 (.y4m) files of 4:2:0 pictures, as ffmpeg and other tools write them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace orvane::codec::encode {

class Y4mReader {
 public:
  Y4mReader() = default;
  ~Y4mReader();
  Y4mReader(const Y4mReader&) = delete;
  Y4mReader& operator=(const Y4mReader&) = delete;

  // Opens the file and reads its header. On failure `error` says why in one line. Only a
  // regular file or a block device is opened: the clip is read again from its start.
  bool Open(const std::string& path, std::string* error);
  // The same over `size` bytes in memory, which must stay in place while the reader reads.
  bool OpenMemory(const uint8_t* data, size_t size, std::string* error);
  void Close();
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Frame rate as given (0/0 when the header has none).
  int RateNumerator() const { return rateNum_; }
  int RateDenominator() const { return rateDen_; }
  // The samples are studio range (16..235) unless the header says XCOLORRANGE=FULL.
  bool FullRange() const { return fullRange_; }
  size_t FrameSize() const { return static_cast<size_t>(width_) * height_ + 2 * ChromaSize(); }

  // Reads the next picture (Y, Cb, Cr planes; FrameSize() bytes). Returns false at the end
  // of the file with `error` empty, or on a malformed frame with `error` set.
  bool ReadFrame(uint8_t* out, std::string* error);
  // Goes back to the first frame.
  bool Rewind();
  int FramesRead() const { return framesRead_; }

 private:
  bool Start(std::FILE* file, const std::string& path, std::string* error);
  size_t ChromaSize() const { return static_cast<size_t>((width_ + 1) / 2) * ((height_ + 1) / 2); }

  std::FILE* file_ = nullptr;
  std::string path_;
  long dataStart_ = 0;
  int width_ = 0;
  int height_ = 0;
  int rateNum_ = 0;
  int rateDen_ = 0;
  bool fullRange_ = false;
  int framesRead_ = 0;
};

// Expands studio-range samples (luma 16..235, chroma 16..240) to full range, in place, for
// a 4:2:0 picture whose luma plane has `lumaCount` samples.
void StudioToFullRange(uint8_t* picture, size_t lumaCount, size_t chromaCount);

// Scales a 4:2:0 picture to a new size by area averaging (shrinking) or nearest sample
// (growing), plane by plane.
void ScalePicture(const uint8_t* in, int inWidth, int inHeight, uint8_t* out, int outWidth, int outHeight);

}  // namespace orvane::codec::encode
