// "Login": where to connect and the password. The password is typed masked and lives in
// memory only.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane::ui {

struct LoginValues {
  QString directAddress;  // the recorder's address or name, used without the lookup service
  QString dvrName;        // the recorder's name at the lookup service
  uint32_t port = 8841;
  int useDynamicIp = 0;
  QString password;
  QString addressBox;  // the address box as the user left it
};

class LoginDialog : public QDialog {
 public:
  // An address of more characters than this is not a recorder's address or name.
  static constexpr int kMaxAddressLength = 63;

  explicit LoginDialog(const LoginValues& values, QWidget* parent = nullptr);
  const LoginValues& Values() const { return values_; }

  QLabel* AddressLabel() const { return addressLabel_; }
  QLineEdit* AddressBox() const { return address_; }
  QLabel* PortLabel() const { return portLabel_; }
  QLineEdit* PortBox() const { return port_; }
  QLineEdit* PasswordBox() const { return password_; }
  QPushButton* LoginButton() const { return login_; }

  void accept() override;

 private:
  LoginValues values_;
  QCheckBox* dynamicIp_;
  QLabel* addressLabel_;
  QLineEdit* address_;
  QLabel* portLabel_;
  QLineEdit* port_;
  QLineEdit* password_;
  QPushButton* login_;
};

}  // namespace orvane::ui
