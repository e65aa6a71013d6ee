/*
 * Lets the user pick a video compressor and its settings for a new AVI file. The constructor lists
 * the available compressors, preselects the previous choice and seeds each control from it or from
 * a default. CompressorChanged then enables only the controls the selected compressor can use, and
 * Choice reads back just the enabled ones. DialogCompressorChooser runs the dialog modally and
 * writes its result into the writer's choice only on OK.
 */
#include "ui/dialogs/compressor_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace orvane::ui {

namespace {
// What the quality slider shows for a compressor that uses its own default.
constexpr int kDefaultQuality = 75;
}  // namespace

CompressorDialog::CompressorDialog(const avi::CompressorRequest& request, const avi::CompressorChoice& previous,
                                   QWidget* parent)
    : QDialog(parent), compressors_(avi::AvailableCompressors()) {
  setWindowTitle(QStringLiteral("Video Compression"));
  auto* grid = new QGridLayout(this);
  int row = 0;
  grid->addWidget(new QLabel(QStringLiteral("Compressor:"), this), row, 0);
  compressor_ = new QComboBox(this);
  // When the previous name is not in the list, current stays 0 and the first compressor is
  // selected.
  int current = 0;
  // Each item carries the compressor's name as its data, which Choice reads back; the description
  // is only what the user sees.
  for (size_t i = 0; i < compressors_.size(); ++i) {
    compressor_->addItem(QString::fromStdString(compressors_[i].description),
                         QString::fromStdString(compressors_[i].name));
    if (compressors_[i].name == previous.name) current = static_cast<int>(i);
  }
  compressor_->setCurrentIndex(current);
  grid->addWidget(compressor_, row++, 1, 1, 2);

  grid->addWidget(new QLabel(QStringLiteral("Compression Quality:"), this), row, 0);
  quality_ = new QSlider(Qt::Horizontal, this);
  quality_->setRange(0, 100);
  // A negative previous quality means the compressor's own default; the slider then shows 75.
  quality_->setValue(previous.quality >= 0 ? previous.quality : kDefaultQuality);
  auto* qualityText = new QLabel(QString::number(quality_->value()), this);
  connect(quality_, &QSlider::valueChanged, qualityText, [qualityText](int v) { qualityText->setNum(v); });
  grid->addWidget(quality_, row, 1);
  grid->addWidget(qualityText, row++, 2);

  keyFrameOn_ = new QCheckBox(QStringLiteral("Key Frame Every"), this);
  keyFrameEvery_ = new QSpinBox(this);
  keyFrameEvery_->setRange(1, 9999);
  keyFrameEvery_->setSuffix(QStringLiteral(" frames"));
  keyFrameOn_->setChecked(previous.keyFrameEvery > 0);
  // Without a previous interval, the spin box suggests one key frame every request.rate frames, at
  // least 1. For example, a rate of 25 gives 25 and a rate of 0 gives 1.
  keyFrameEvery_->setValue(previous.keyFrameEvery > 0 ? previous.keyFrameEvery : std::max(1, request.rate));
  grid->addWidget(keyFrameOn_, row, 0);
  grid->addWidget(keyFrameEvery_, row++, 1);

  dataRateOn_ = new QCheckBox(QStringLiteral("Data Rate"), this);
  dataRate_ = new QSpinBox(this);
  dataRate_->setRange(1, 1000000);
  dataRate_->setSuffix(QStringLiteral(" KB/sec"));
  dataRateOn_->setChecked(previous.dataRateKBytesPerSecond > 0);
  // 300 KB/sec is only the value the box suggests; the check box starts unchecked unless the
  // previous choice set a rate.
  dataRate_->setValue(previous.dataRateKBytesPerSecond > 0 ? previous.dataRateKBytesPerSecond : 300);
  grid->addWidget(dataRateOn_, row, 0);
  grid->addWidget(dataRate_, row++, 1);

  grid->addWidget(new QLabel(QStringLiteral("Frames: %1 x %2, %3 bits, %4 per second")
                                 .arg(request.width)
                                 .arg(request.height)
                                 .arg(request.bitCount)
                                 .arg(request.rate),
                             this),
                  row++, 0, 1, 3);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(buttons, row, 0, 1, 3);

  // The toggle connections are made after the initial setChecked calls. The CompressorChanged call
  // at the end then sets the starting enabled state of every control in one place.
  connect(compressor_, &QComboBox::currentIndexChanged, this, [this] { CompressorChanged(); });
  connect(keyFrameOn_, &QCheckBox::toggled, keyFrameEvery_, &QWidget::setEnabled);
  connect(dataRateOn_, &QCheckBox::toggled, dataRate_, &QWidget::setEnabled);
  CompressorChanged();
}

void CompressorDialog::CompressorChanged() {
  const int i = compressor_->currentIndex();
  const avi::CompressorInfo* info =
      i >= 0 && static_cast<size_t>(i) < compressors_.size() ? &compressors_[static_cast<size_t>(i)] : nullptr;
  // Full frames have no settings; lossless compressors have nothing to trade for size.
  const bool encoded = info != nullptr && info->name != avi::kCompressorUncompressed;
  const bool lossy = encoded && !info->lossless;
  quality_->setEnabled(lossy);
  dataRateOn_->setEnabled(lossy);
  // Each spin box follows both the compressor and its own check box. For example, a lossless
  // compressor with Key Frame checked enables the key frame spin box but leaves quality and data
  // rate off.
  dataRate_->setEnabled(lossy && dataRateOn_->isChecked());
  keyFrameOn_->setEnabled(encoded);
  keyFrameEvery_->setEnabled(encoded && keyFrameOn_->isChecked());
}

avi::CompressorChoice CompressorDialog::Choice() const {
  avi::CompressorChoice choice;
  choice.name = compressor_->currentData().toString().toStdString();
  // Settings of a disabled control are not copied. An uncompressed or lossless choice therefore
  // keeps those fields as a default-constructed CompressorChoice has them.
  if (quality_->isEnabled()) choice.quality = quality_->value();
  if (keyFrameOn_->isEnabled() && keyFrameOn_->isChecked()) choice.keyFrameEvery = keyFrameEvery_->value();
  if (dataRateOn_->isEnabled() && dataRateOn_->isChecked()) choice.dataRateKBytesPerSecond = dataRate_->value();
  return choice;
}

bool DialogCompressorChooser::Choose(const avi::CompressorRequest& request, avi::CompressorChoice& choice) {
  CompressorDialog dialog(request, choice, owner_);
  // On Cancel, choice is left as it was and false is returned.
  if (dialog.exec() != QDialog::Accepted) return false;
  choice = dialog.Choice();
  return true;
}

}  // namespace orvane::ui
