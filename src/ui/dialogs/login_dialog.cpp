/*
 * Shows the login form from a copy of LoginValues and writes the edited fields back into that copy
 * only when the port is taken; Values() then holds the result. A hidden checkbox decides whether
 * the address box edits the recorder's name at the lookup service or its direct address. In the
 * name case the port is hidden.
 */
#include "ui/dialogs/login_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/dialogs/numeric_field.h"

namespace orvane::ui {

namespace {
// The largest TCP port number.
constexpr uint32_t kMaxPort = 65535;

QLineEdit* AddBox(QDialog* dialog, const char* id) {
  auto* box = new QLineEdit(dialog);
  box->setObjectName(QString::fromLatin1(id));
  return box;
}
}  // namespace

LoginDialog::LoginDialog(const LoginValues& values, QWidget* parent) : QDialog(parent), values_(values) {
  setWindowTitle(QStringLiteral("Login"));
  auto* grid = new QGridLayout(this);
  // The lookup service is chosen through the stored setting only; its box is never shown.
  dynamicIp_ = new QCheckBox(QStringLiteral("Use dynamic ip service"), this);
  dynamicIp_->setObjectName(QStringLiteral("1710"));
  dynamicIp_->hide();

  // Any non-zero setting counts as using the lookup service.
  const bool dynamic = values_.useDynamicIp != 0;
  addressLabel_ = new QLabel(dynamic ? QStringLiteral("Select DVR") : QStringLiteral("IP address:"), this);
  addressLabel_->setObjectName(QStringLiteral("1709"));
  address_ = AddBox(this, "1708");
  address_->setMaxLength(kMaxAddressLength);
  address_->setText(dynamic ? values_.dvrName : values_.directAddress);
  portLabel_ = new QLabel(QStringLiteral("Port:"), this);
  portLabel_->setObjectName(QStringLiteral("1712"));
  port_ = AddBox(this, "1735");
  port_->setText(QString::number(values_.port));
  password_ = AddBox(this, "1706");
  password_->setEchoMode(QLineEdit::Password);
  password_->setText(values_.password);
  dynamicIp_->setChecked(dynamic);

  grid->addWidget(addressLabel_, 0, 0);
  grid->addWidget(address_, 0, 1);
  grid->addWidget(portLabel_, 1, 0);
  grid->addWidget(port_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Password:"), this), 2, 0);
  grid->addWidget(password_, 2, 1);
  if (dynamic) {
    portLabel_->hide();
    port_->hide();
  }

  auto* buttons = new QDialogButtonBox(this);
  login_ = buttons->addButton(QStringLiteral("Login"), QDialogButtonBox::AcceptRole);
  login_->setDefault(true);
  buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(buttons, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  address_->setFocus();
}

void LoginDialog::accept() {
  uint32_t port = values_.port;
  // A hidden port box is read by TakeHiddenUnsigned, and its result cannot stop the dialog. If
  // TakeUnsigned rejects a visible one, the dialog stays open with values_ unchanged.
  if (port_->isHidden()) {
    TakeHiddenUnsigned(port_, kMaxPort, &port);
  } else if (!TakeUnsigned(this, port_, kMaxPort, &port)) {
    return;
  }
  values_.port = port;
  values_.useDynamicIp = dynamicIp_->isChecked() ? 1 : 0;
  values_.password = password_->text();
  // The text of the box goes to addressBox and to whichever of dvrName or directAddress the
  // checkbox picks; the other field keeps its earlier value.
  values_.addressBox = address_->text();
  if (values_.useDynamicIp != 0) {
    values_.dvrName = values_.addressBox;
  } else {
    values_.directAddress = values_.addressBox;
  }
  QDialog::accept();
}

}  // namespace orvane::ui
