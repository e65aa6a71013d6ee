// What the two option dialogs share: values held by the dialog, put into the controls on
// opening and taken back on OK, and a "Browse..." button for a folder among them.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvane::ui {

class OptionDialog : public QDialog {
 public:
  // Shows the folder browser over `owner` starting at `initial`; true with `chosen` on OK.
  using BrowseFunction = std::function<bool(QWidget* owner, const QString& initial, QString* chosen)>;
  void SetBrowse(BrowseFunction browse) { browse_ = std::move(browse); }

  QPushButton* BrowseButton() const { return browseButton_; }

  // Takes the controls; a refused box keeps the dialog open.
  void accept() override;

 protected:
  OptionDialog(const QString& title, QWidget* parent);
  // Values to controls.
  virtual void LoadControls() = 0;
  // Controls to values; false keeps the dialog open (a box was refused).
  virtual bool TakeControls() = 0;
  // The held folder value the browser starts from and returns into.
  virtual QString& FolderValue() = 0;

  // A group with the folder box and its "Browse..." button.
  QGroupBox* MakeFolderGroup(const QString& title, const char* boxId, QLineEdit** box);
  // A check box with its control id as object name, added to `layout` of `group`.
  static QCheckBox* AddCheck(QWidget* group, QBoxLayout* layout, const char* id, const QString& text);
  // OK and Cancel at the bottom of `layout`.
  void AddButtons(QVBoxLayout* layout);

 private:
  void Browse();
  BrowseFunction browse_;
  QPushButton* browseButton_ = nullptr;
};

}  // namespace orvane::ui
