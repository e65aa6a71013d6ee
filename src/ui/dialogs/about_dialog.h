// "About Viewer": the product line and the version numbers.
#pragma once

#include <QDialog>

class QLabel;

namespace orvane::ui {

inline constexpr const char* kProductLine = "Orvane Viewer 2.81";
inline constexpr const char* kFileVersion = "2.8.1.0";
inline constexpr const char* kReleaseNumber = "2.81";

class AboutDialog : public QDialog {
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
  // The line saying which presentation path draws the video.
  void SetPresentation(const QString& text);

 private:
  QLabel* presentation_;
};

}  // namespace orvane::ui
