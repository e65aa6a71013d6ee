// "About Viewer": the product line and the version numbers.
#pragma once

#include <QDialog>

#include "version.h"

class QLabel;

namespace orvane::ui {

inline constexpr const char* kProductLine = "Orvane Viewer " ORVANE_RELEASE;
inline constexpr const char* kFileVersion = ORVANE_FILE_VERSION;
inline constexpr const char* kReleaseNumber = ORVANE_RELEASE;

class AboutDialog : public QDialog {
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
  // The line saying which presentation path draws the video.
  void SetPresentation(const QString& text);

 private:
  QLabel* presentation_;
};

}  // namespace orvane::ui
