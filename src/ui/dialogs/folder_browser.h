// "Find Folder": a folder tree with an editable path box above it. OK stays disabled while
// the path is empty, and a path must pass the folder validation before the browser closes.
#pragma once

#include <QDialog>
#include <QString>

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace orvane::ui {

// The longest path the viewer's folder boxes take.
inline constexpr int kMaxPathLength = 259;

class FolderBrowser : public QDialog {
 public:
  FolderBrowser(const QString& initial, QWidget* parent = nullptr);

  // Runs the browser over `owner` from `initial`; true with the validated folder on OK.
  static bool Browse(QWidget* owner, const QString& initial, QString* chosen);

  QString Result() const { return result_; }
  QLineEdit* PathBox() const { return path_; }
  QTreeView* Tree() const { return tree_; }
  QPushButton* OkButton() const { return ok_; }

  void accept() override;

 private:
  void TreeSelectionChanged();

  QString result_;
  QLineEdit* path_;
  QTreeView* tree_;
  QFileSystemModel* model_;
  QPushButton* ok_;
};

}  // namespace orvane::ui
