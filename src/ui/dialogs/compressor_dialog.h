// "Video Compression": the compressor of an AVI file and its settings, as the writer asks for
// them when it opens a file. The list holds the compressors this FFmpeg build can write.
#pragma once

#include <QDialog>

#include "avi/video_compressor.h"

class QCheckBox;
class QComboBox;
class QSlider;
class QSpinBox;

namespace orvane::ui {

class CompressorDialog : public QDialog {
 public:
  // Starts from `previous` (the last choice) when this build offers it.
  CompressorDialog(const avi::CompressorRequest& request, const avi::CompressorChoice& previous,
                   QWidget* parent = nullptr);
  avi::CompressorChoice Choice() const;

  QComboBox* CompressorBox() const { return compressor_; }
  QSlider* QualitySlider() const { return quality_; }
  QCheckBox* KeyFrameBox() const { return keyFrameOn_; }
  QSpinBox* KeyFrameEvery() const { return keyFrameEvery_; }
  QCheckBox* DataRateBox() const { return dataRateOn_; }
  QSpinBox* DataRate() const { return dataRate_; }

 private:
  void CompressorChanged();

  std::vector<avi::CompressorInfo> compressors_;
  QComboBox* compressor_;
  QSlider* quality_;
  QCheckBox* keyFrameOn_;
  QSpinBox* keyFrameEvery_;
  QCheckBox* dataRateOn_;
  QSpinBox* dataRate_;
};

// The writer's chooser in the viewer: the dialog above, modal over `owner`.
class DialogCompressorChooser final : public avi::VideoCompressorChooser {
 public:
  explicit DialogCompressorChooser(QWidget* owner) : owner_(owner) {}
  bool Choose(const avi::CompressorRequest& request, avi::CompressorChoice& choice) override;

 private:
  QWidget* owner_;
};

}  // namespace orvane::ui
