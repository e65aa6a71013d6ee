/*
 * Builds the About box on a grid. The application icon spans the first three rows of column 0, and
 * the product line and two "Version:" rows fill columns 1 and 2. The OK button spans column 3. The
 * presentation line sits below the version rows and appears only once SetPresentation gives it
 * text.
 */
#include "ui/dialogs/about_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace orvane::ui {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Viewer"));
  auto* grid = new QGridLayout(this);
  auto* icon = new QLabel(this);
  QIcon appIcon = QApplication::windowIcon();
  // Falls back to a standard style icon when the application has none set, so the icon label still
  // gets a picture.
  if (appIcon.isNull()) appIcon = style()->standardIcon(QStyle::SP_ComputerIcon);
  icon->setPixmap(appIcon.pixmap(32, 32));
  grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);

  auto* product = new QLabel(QString::fromLatin1(kProductLine), this);
  product->setObjectName(QStringLiteral("1717"));
  grid->addWidget(product, 0, 1, 1, 2);
  // Two lines of the template stay empty and hidden in this release.
  for (const char* id : {"1718", "1719"}) {
    auto* hidden = new QLabel(this);
    hidden->setObjectName(QString::fromLatin1(id));
    hidden->hide();
  }
  const struct {
    const char* id;
    const char* text;
  } versions[] = {{"1661", kFileVersion}, {"1662", kReleaseNumber}};
  // Row 0 holds the product line, so the version rows take rows 1 and 2 and the presentation line
  // lands on row 3.
  int row = 1;
  for (const auto& v : versions) {
    grid->addWidget(new QLabel(QStringLiteral("Version:"), this), row, 1);
    auto* value = new QLabel(QString::fromLatin1(v.text), this);
    value->setObjectName(QString::fromLatin1(v.id));
    grid->addWidget(value, row, 2);
    ++row;
  }
  presentation_ = new QLabel(this);
  presentation_->setObjectName(QStringLiteral("presentation"));
  presentation_->hide();
  grid->addWidget(presentation_, row, 1, 1, 2);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  grid->addWidget(buttons, 0, 3, 3, 1, Qt::AlignTop);
  grid->setColumnStretch(2, 1);
}

void AboutDialog::SetPresentation(const QString& text) {
  presentation_->setText(text);
  // An empty text hides the line again, so no blank row is left in the grid.
  presentation_->setVisible(!text.isEmpty());
}

}  // namespace orvane::ui
