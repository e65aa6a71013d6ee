// The dialogs driven in-process as a user would: boxes ticked and typed into, buttons pressed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "dialog_test_support.h"
#include "avi/avi_writer.h"
#include "support/temp_dir.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/compressor_dialog.h"
#include "ui/dialogs/disk_select_dialog.h"
#include "ui/dialogs/folder_browser.h"
#include "ui/dialogs/login_dialog.h"
#include "ui/dialogs/network_options_dialog.h"
#include "ui/dialogs/options_dialog.h"

namespace orvane::ui {
namespace {

namespace fs = std::filesystem;

// Each test gets its own prompts, so warnings end up in `prompts.shown` and no real message box
// blocks the test.
class Dialogs : public ::testing::Test {
 protected:
  test::AnsweringPrompts prompts;
};

// Returns the first button with AcceptRole in any button box of the dialog, or nullptr when there
// is none.
QPushButton* Ok(QDialog& d) {
  for (auto* box : d.findChildren<QDialogButtonBox*>())
    for (auto* b : box->buttons())
      if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) return qobject_cast<QPushButton*>(b);
  return nullptr;
}

TEST_F(Dialogs, AboutShowsOneVersionInItsThreeForms) {
  AboutDialog about;
  EXPECT_EQ(about.windowTitle(), "About Viewer");
  // "2.81", "Orvane Viewer 2.81" and "2.8.1.0" say the same version, whichever it is.
  const QString version = about.findChild<QLabel*>("1662")->text();
  // The version must be one digit, a dot and two digits, for example "2.81".
  ASSERT_TRUE(QRegularExpression("^[0-9]\\.[0-9]{2}$").match(version).hasMatch()) << version.toStdString();
  EXPECT_EQ(about.findChild<QLabel*>("1717")->text(), "Orvane Viewer " + version);
  QString dotted = version;
  dotted.insert(3, '.');
  EXPECT_EQ(about.findChild<QLabel*>("1661")->text(), dotted + ".0");
  // isVisible is only true for widgets of a shown dialog, so the hidden labels are checked after
  // show().
  about.show();
  EXPECT_FALSE(about.findChild<QLabel*>("1718")->isVisible());
  EXPECT_FALSE(about.findChild<QLabel*>("1719")->isVisible());
}

TEST_F(Dialogs, ThePresentationPathShowsBesideTheCheckBoxAndInTheAboutBox) {
  const QString text = QStringLiteral("In use: raster (OpenGL is software: llvmpipe)");
  // Maps both widgets' top-left corners into dialog coordinates, so the rectangles can be compared
  // even when the widgets have different parents. The label must start to the right of the box and
  // overlap it vertically.
  auto besideTheBox = [&](QDialog& dialog, QCheckBox* box, QLabel* label) {
    // Showing the dialog makes the label visible and lets the layout place both widgets before
    // their positions are read.
    dialog.show();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), text);
    const QRect b(box->mapTo(&dialog, QPoint(0, 0)), box->size()), l(label->mapTo(&dialog, QPoint(0, 0)), label->size());
    EXPECT_GT(l.left(), b.left());
    EXPECT_TRUE(l.top() < b.bottom() && b.top() < l.bottom()) << "not on the check box's line";
  };
  OptionsValues options;
  options.presentation = text;
  OptionsDialog optionsDialog(options);
  besideTheBox(optionsDialog, optionsDialog.DirectDrawBox(), optionsDialog.PresentationLabel());
  NetworkOptionsValues network;
  network.presentation = text;
  NetworkOptionsDialog networkDialog(network);
  besideTheBox(networkDialog, networkDialog.DirectDrawBox(), networkDialog.PresentationLabel());

  AboutDialog about;
  // The text is set before show(), and the label must be visible once the box is shown.
  about.SetPresentation(text);
  about.show();
  EXPECT_TRUE(about.findChild<QLabel*>("presentation")->isVisible());
  EXPECT_EQ(about.findChild<QLabel*>("presentation")->text(), text);
}

TEST_F(Dialogs, OptionsBrowseReloadsEveryBoxFromTheHeldValues) {
  OptionsValues held;
  held.alwaysOnTop = 0;
  held.showTime = 1;
  held.captureFolder = "/held";
  held.timeFormat = "%Y";
  OptionsDialog dialog(held);
  QString browsedFrom;
  // The real folder browser is replaced by a lambda. It records the folder the browser starts from
  // and reports "/chosen" as picked.
  dialog.SetBrowse([&](QWidget*, const QString& initial, QString* chosen) {
    browsedFrom = initial;
    *chosen = "/chosen";
    return true;
  });
  // The tick and the typed folder are changed first, so the test can see that Browse discards
  // them.
  dialog.AlwaysOnTopBox()->setChecked(true);
  dialog.FolderBox()->setText("/typed");
  dialog.BrowseButton()->click();
  EXPECT_EQ(browsedFrom, "/held") << "the browser starts at the held folder, not at the typed one";
  EXPECT_FALSE(dialog.AlwaysOnTopBox()->isChecked()) << "the tick is undone by the reload";
  EXPECT_EQ(dialog.FolderBox()->text(), "/chosen");

  dialog.ShowTimeBox()->setChecked(false);
  dialog.FolderBox()->setText("not validated");
  // OK takes the boxes as they stand. The folder text is not checked here, and the time format the
  // dialog has no box for keeps its held value.
  Ok(dialog)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Values().showTime, 0);
  EXPECT_EQ(dialog.Values().captureFolder, "not validated") << "the box is taken as typed";
  EXPECT_EQ(dialog.Values().timeFormat, "%Y");
}

TEST_F(Dialogs, NetworkOptionsNumbersAndMouseMode) {
  NetworkOptionsValues held;
  held.timeoutSeconds = 7;
  held.mouseRemoteMode = 2;
  held.ddnsAddress = "192.168.1.20";
  held.ddnsPort = 70000;  // a stored value out of range, in a box nobody can see
  NetworkOptionsDialog dialog(held);
  dialog.show();
  EXPECT_TRUE(dialog.MouseButton(2)->isChecked());
  EXPECT_EQ(dialog.TimeoutBox()->text(), "7");
  // The object name is the only handle on the hidden service box.
  EXPECT_FALSE(dialog.findChild<QLineEdit*>("1733")->isVisible()) << "the service boxes are kept, hidden";

  // These are a non-number, a negative, an empty box, a fraction and an over-large number. Each
  // must raise exactly one message and leave the dialog open. The list is cleared before each try
  // so the counts do not add up.
  for (const char* refused : {"abc", "-2", "", "2.5", "4294968"}) {
    prompts.shown.clear();
    dialog.TimeoutBox()->setText(refused);
    Ok(dialog)->click();
    EXPECT_TRUE(dialog.isVisible()) << refused << ": the dialog stays open";
    EXPECT_EQ(prompts.shown.size(), 1u) << refused;
  }
  dialog.TimeoutBox()->setText("2");
  dialog.MouseButton(0)->setChecked(true);
  // A valid timeout lets OK close the dialog, and the chosen mouse mode is taken from the checked
  // button.
  Ok(dialog)->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.Values().timeoutSeconds, 2u);
  EXPECT_EQ(dialog.Values().mouseRemoteMode, 0);
  EXPECT_EQ(dialog.Values().ddnsAddress, "192.168.1.20");
  EXPECT_EQ(dialog.Values().ddnsPort, 70000u) << "kept; the hidden box does not hold the dialog open";
}

TEST_F(Dialogs, LoginDirectAndThroughTheLookupService) {
  LoginValues held;
  held.directAddress = "10.0.0.5";
  held.dvrName = "DVR000";
  held.port = 8841;
  {
    LoginDialog dialog(held);
    dialog.show();
    EXPECT_EQ(dialog.AddressLabel()->text(), "IP address:");
    EXPECT_EQ(dialog.AddressBox()->text(), "10.0.0.5");
    EXPECT_TRUE(dialog.PortBox()->isVisible());
    EXPECT_EQ(dialog.PasswordBox()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.PasswordBox()->text().isEmpty());

    prompts.shown.clear();
    // A port with a letter is refused with this exact message, and the dialog stays open.
    dialog.PortBox()->setText("88x");
    dialog.LoginButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(prompts.shown, QStringList{"Please enter a positive integer."});
    dialog.PortBox()->setText("9000");
    dialog.AddressBox()->setText("recorder.lan");
    dialog.PasswordBox()->setText("pw");
    dialog.LoginButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Values().directAddress, "recorder.lan");
    EXPECT_EQ(dialog.Values().dvrName, "DVR000");
    EXPECT_EQ(dialog.Values().port, 9000u);
    EXPECT_EQ(dialog.Values().password, "pw");
  }
  // With the lookup service on, the same box holds the recorder name, the label changes and the
  // port is hidden.
  held.useDynamicIp = 1;
  held.port = 99999;  // hidden with the lookup service: it cannot keep the dialog open
  LoginDialog dialog(held);
  dialog.show();
  EXPECT_EQ(dialog.AddressLabel()->text(), "Select DVR");
  EXPECT_EQ(dialog.AddressBox()->text(), "DVR000");
  EXPECT_FALSE(dialog.PortBox()->isVisible());
  EXPECT_FALSE(dialog.PortLabel()->isVisible());
  dialog.AddressBox()->setText("DVR123");
  dialog.LoginButton()->click();
  EXPECT_EQ(dialog.Values().dvrName, "DVR123");
  // The typed text goes to dvrName and addressBox; the direct address keeps its held value.
  EXPECT_EQ(dialog.Values().directAddress, "10.0.0.5");
  EXPECT_EQ(dialog.Values().addressBox, "DVR123");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(Dialogs, DiskSelectListsDrivesAndTakesTheFirstUntouched) {
  test::TempDir root;
  for (const char* name : {"sda", "sdb"}) {
    // The dialog is given `root` in place of the file system root. It reads each drive from
    // root/sys/block/<name> and expects a matching file under root/dev.
    const fs::path sys = root.Path() / "sys/block" / name;
    fs::create_directories(sys / "device");
    fs::create_directories(sys / "queue");
    std::ofstream(sys / "size") << "41943040\n";
    std::ofstream(sys / "queue/logical_block_size") << "512\n";
    // A removable value of 0 is listed as "Fixed".
    std::ofstream(sys / "removable") << "0\n";
    fs::create_directories(root.Path() / "dev");
    std::ofstream(root.Path() / "dev" / name);
  }
  // Only sdb has a model. The listing shows it without its padding spaces.
  std::ofstream(root.Path() / "sys/block/sdb/device/model") << "RecorderDisk    \n";
  {
    DiskSelectDialog dialog(nullptr, root.Path().string());
    ASSERT_EQ(dialog.List()->count(), 2);
    EXPECT_EQ(dialog.List()->item(0)->text().toStdString(), "DISK0  Fixed           20473 MB  /dev/sda");
    EXPECT_EQ(dialog.List()->item(1)->text().toStdString(), "DISK1  Fixed           20473 MB  /dev/sdb  RecorderDisk");
    EXPECT_EQ(dialog.List()->currentRow(), -1) << "nothing highlighted";
    // With no row current, SelectedPath falls back to the first drive. An empty list gives an
    // empty path.
    EXPECT_EQ(dialog.SelectedPath(), (root.Path() / "dev/sda").string());
    dialog.List()->setCurrentRow(1);
    EXPECT_EQ(dialog.SelectedPath(), (root.Path() / "dev/sdb").string());
  }
  test::TempDir empty;
  DiskSelectDialog none(nullptr, empty.Path().string());
  EXPECT_EQ(none.List()->count(), 0);
  EXPECT_EQ(none.SelectedPath(), "");
}

TEST_F(Dialogs, FolderBrowserKeepsOkForAValidatedPath) {
  test::TempDir dir;
  FolderBrowser browser(QString::fromStdString(dir.Path().string()));
  browser.show();
  EXPECT_EQ(browser.windowTitle(), "Find Folder");
  EXPECT_EQ(browser.PathBox()->text().toStdString(), dir.Path().string());
  browser.PathBox()->clear();
  // Any non-empty text enables OK, even an invalid one. The path is only checked when OK is
  // pressed, which then warns and keeps the browser open.
  EXPECT_FALSE(browser.OkButton()->isEnabled()) << "an empty path cannot be confirmed";

  const std::string invalid = dir.Path().string() + "//x";
  browser.PathBox()->setText(QString::fromStdString(invalid));
  EXPECT_TRUE(browser.OkButton()->isEnabled());
  browser.OkButton()->click();
  EXPECT_TRUE(browser.isVisible());
  EXPECT_EQ(prompts.shown, QStringList{QString::fromStdString("The folder:\n\n" + invalid + "\n\nis invalid. Please reenter.")});

  const std::string made = dir.Path().string() + "/new";
  // The folder does not exist yet. The prompts answer the creation question with yes, so OK
  // creates it and accepts.
  browser.PathBox()->setText(QString::fromStdString(made));
  browser.OkButton()->click();
  EXPECT_FALSE(browser.isVisible());
  EXPECT_EQ(browser.result(), QDialog::Accepted);
  EXPECT_TRUE(fs::is_directory(made));
  EXPECT_EQ(browser.Result().toStdString(), made);
}

TEST_F(Dialogs, CompressorChoiceOffersTheLastOneAgain) {
  // The test is skipped where the FFmpeg build lacks the encoder, because the previous choice
  // could not be offered.
  if (!avi::FindCompressor(avi::kCompressorMjpeg)) GTEST_SKIP() << "this FFmpeg has no MJPEG encoder";
  avi::CompressorChoice previous;
  previous.name = avi::kCompressorMjpeg;
  previous.quality = 40;
  CompressorDialog dialog(avi::CompressorRequest{640, 448, 24, 30}, previous);
  EXPECT_EQ(dialog.Choice().name, avi::kCompressorMjpeg) << "the last choice is offered again";
  EXPECT_EQ(dialog.Choice().quality, 40);
  dialog.KeyFrameBox()->setChecked(true);
  dialog.KeyFrameEvery()->setValue(12);
  EXPECT_EQ(dialog.Choice().keyFrameEvery, 12);
}

TEST_F(Dialogs, CompressorChoiceAndCancel) {
  const auto offered = avi::AvailableCompressors();
  avi::CompressorRequest request{640, 448, 24, 30};
  avi::CompressorChoice previous;
  previous.name = avi::kCompressorMjpeg;
  previous.quality = 40;
  CompressorDialog dialog(request, previous);
  // The box holds one entry per available compressor. Index 0 is the uncompressed one, which
  // reports quality -1.
  ASSERT_EQ(dialog.CompressorBox()->count(), static_cast<int>(offered.size()));
  dialog.CompressorBox()->setCurrentIndex(0);
  EXPECT_EQ(dialog.Choice().name, avi::kCompressorUncompressed);
  EXPECT_EQ(dialog.Choice().quality, -1) << "full frames have no quality";

  // Cancel in the dialog the writer opens: no file, the cancelled status.
  test::TempDir dir;
  // The chooser makes the writer open a real compressor dialog. The zero-delay single shot runs
  // once an event loop is running with that dialog modal, and rejects it.
  DialogCompressorChooser chooser(nullptr);
  avi::AviWriter writer;
  writer.SetCompressorChooser(&chooser);
  QTimer::singleShot(0, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
  });
  // The fields follow the BITMAPINFOHEADER layout: a 40-byte header, 640×448, 1 plane, 24 bits, no
  // compression, and 640 × 448 × 3 = 860160 image bytes.
  avi::BitmapInfoHeader format{40, 640, 448, 1, 24, 0, 640 * 448 * 3, 0, 0, 0, 0};
  // A rejected choice makes Open return kCancelled before any file is created.
  EXPECT_EQ(writer.Open(dir.File("x.avi"), 24, 640, 448, &format, 30), avi::AviStatus::kCancelled);
  EXPECT_FALSE(fs::exists(dir.File("x.avi")));
}

}  // namespace
}  // namespace orvane::ui
