/*
 * Builds the Client-mode options window from a copy of the caller's values and fills its controls
 * through LoadControls. On OK, OptionDialog::accept calls TakeControls to copy the controls back
 * into that copy, which Values returns; the caller's struct is never written. An address box and a
 * port box are made but hidden, so their values pass through a load and a take unchanged. A folder
 * chosen through Browse reloads every control from the held copy.
 */
#include "ui/dialogs/network_options_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/dialogs/numeric_field.h"

namespace orvane::ui {

namespace {
// Seconds that still fit the client's time-out in milliseconds.
constexpr uint32_t kMaxTimeoutSeconds = UINT32_MAX / 1000;
constexpr uint32_t kMaxPort = 65535;
}  // namespace

NetworkOptionsDialog::NetworkOptionsDialog(const NetworkOptionsValues& values, QWidget* parent)
    : OptionDialog(QStringLiteral("Network Options"), parent), values_(values) {
  auto* layout = new QVBoxLayout(this);
  auto* general = new QGroupBox(QStringLiteral("General"), this);
  auto* checks = new QVBoxLayout(general);
  alwaysOnTop_ = AddCheck(general, checks, "1665", QStringLiteral("Always on top"));
  autoReconnect_ = AddCheck(general, checks, "1667", QStringLiteral("Auto Reconnection (&C)"));
  auto* directDrawRow = new QHBoxLayout;
  checks->addLayout(directDrawRow);
  useDirectDraw_ = AddCheck(general, directDrawRow, "1712", QStringLiteral("Use DirectDraw"));
  presentation_ = new QLabel(values_.presentation, general);
  presentation_->setObjectName(QStringLiteral("presentation"));
  directDrawRow->addWidget(presentation_, 1);
  // The layout carries a repeat box that is bound to nothing; it stays out of sight.
  AddCheck(general, checks, "1697", QStringLiteral("Repeat playback (&R)"))->hide();
  auto* timeoutRow = new QHBoxLayout;
  timeoutRow->addWidget(new QLabel(QStringLiteral("Connection Timeout:"), general));
  timeout_ = new QLineEdit(general);
  timeout_->setObjectName(QStringLiteral("1736"));
  timeout_->setMaximumWidth(60);
  timeoutRow->addWidget(timeout_);
  timeoutRow->addWidget(new QLabel(QStringLiteral("sec"), general));
  timeoutRow->addStretch(1);
  checks->addLayout(timeoutRow);
  layout->addWidget(general);

  // MakeFolderGroup sets folder_, which LoadControls needs, so this must run before the
  // LoadControls call at the end.
  layout->addWidget(MakeFolderGroup(QStringLiteral("Path for recording file"), "1734", &folder_));

  // Left out of every layout, so they take no space; the dialog still owns and deletes them.
  ddnsAddress_ = new QLineEdit(this);
  ddnsAddress_->setObjectName(QStringLiteral("1733"));
  ddnsAddress_->hide();
  ddnsPort_ = new QLineEdit(this);
  ddnsPort_->setObjectName(QStringLiteral("1735"));
  ddnsPort_->hide();

  auto* mouse = new QGroupBox(QStringLiteral("Mouse Remote Control"), this);
  auto* radios = new QVBoxLayout(mouse);
  // A doubled ampersand shows one literal ampersand instead of marking a shortcut key.
  const char* texts[3] = {"Disable", "Enable && Hidden cusor on DVR side", "Enable && Display cusor on DVR side"};
  for (int i = 0; i < 3; ++i) {
    mouse_[i] = new QRadioButton(QString::fromLatin1(texts[i]), mouse);
    mouse_[i]->setObjectName(QString::number(1741 + i));
    radios->addWidget(mouse_[i]);
  }
  layout->addWidget(mouse);
  AddButtons(layout);
  // Runs last, after every control it sets exists.
  LoadControls();
}

void NetworkOptionsDialog::LoadControls() {
  alwaysOnTop_->setChecked(values_.alwaysOnTop != 0);
  autoReconnect_->setChecked(values_.autoReconnect != 0);
  useDirectDraw_->setChecked(values_.useDirectDraw != 0);
  timeout_->setText(QString::number(values_.timeoutSeconds));
  folder_->setText(values_.recordingFolder);
  ddnsAddress_->setText(values_.ddnsAddress);
  ddnsPort_->setText(QString::number(values_.ddnsPort));
  // A held mode outside 0 to 2 falls back to 1, so mouse_ is never indexed out of range: 5 or -1
  // checks the middle button.
  const int mode = values_.mouseRemoteMode >= 0 && values_.mouseRemoteMode <= 2 ? values_.mouseRemoteMode : 1;
  mouse_[mode]->setChecked(true);
}

bool NetworkOptionsDialog::TakeControls() {
  uint32_t timeout = 0, port = values_.ddnsPort;
  // The timeout is read before anything is assigned, so a refused box returns with every held
  // value unchanged and the dialog stays open.
  if (!TakeUnsigned(this, timeout_, kMaxTimeoutSeconds, &timeout)) return false;
  // Because port was seeded with the held value, text such as 70000 or an empty box keeps the old
  // port.
  TakeHiddenUnsigned(ddnsPort_, kMaxPort, &port);
  values_.alwaysOnTop = alwaysOnTop_->isChecked() ? 1 : 0;
  values_.autoReconnect = autoReconnect_->isChecked() ? 1 : 0;
  values_.useDirectDraw = useDirectDraw_->isChecked() ? 1 : 0;
  values_.timeoutSeconds = timeout;
  values_.recordingFolder = folder_->text();
  values_.ddnsAddress = ddnsAddress_->text();
  values_.ddnsPort = port;
  // The buttons share one group box and so exclude each other; if none is checked, the held mode
  // stays.
  for (int i = 0; i < 3; ++i)
    if (mouse_[i]->isChecked()) values_.mouseRemoteMode = i;
  return true;
}

}  // namespace orvane::ui
