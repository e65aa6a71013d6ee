#include "ui/main_window.h"

#include "ui/application.h"
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <string>

#include "ui/command_line.h"
#include "ui/key_codes.h"

namespace orvane::ui {

int lastKey = 0;

bool KeyHook::eventFilter(QObject* watched, QEvent* event) {
  // Keys that end as accelerators never arrive as a key press; they are offered as a shortcut
  // override first, so both count.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    const auto* k = static_cast<QKeyEvent*>(event);
    const int vk = VirtualKeyFromQt(k->key(), k->modifiers().testFlag(Qt::KeypadModifier));
    if (vk != 0) lastKey = vk;
  }
  return QObject::eventFilter(watched, event);
}

void MessageBoxSink::ShowMessage(std::string_view text) {
  const QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  auto show = [message] { QMessageBox::information(QApplication::activeWindow(), QString::fromUtf8(kTitle), message); };
  if (QThread::currentThread() == qApp->thread()) {
    show();
  } else {
    // A worker must not wait on the user: it may be the thread the user interface is joining.
    QMetaObject::invokeMethod(qApp, show, Qt::QueuedConnection);
  }
}

int Application::Run(const QStringList& arguments) {
  KeyHook hook;
  qApp->installEventFilter(&hook);
  MessageBoxSink messages;
  platform::SetMessageSink(&messages);
  std::vector<std::string> args;
  for (const QString& a : arguments) args.push_back(a.toStdString());
  {
    MainWindow window(ParseCommandLine(args));
    window.exec();
  }
  platform::SetMessageSink(nullptr);
  qApp->removeEventFilter(&hook);
  // Every way out of the window ends the program normally.
  return 0;
}

}  // namespace orvane::ui
