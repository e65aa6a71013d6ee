// The program: starts the main window, runs it until it ends, and watches every key pressed
// anywhere in the program (also in dialogs over the main window), remembering the last one as
// a virtual-key code in `lastKey` for the main timer to forward to a connected recorder.
#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

#include "platform/message_box.h"

namespace orvane::ui {

// The virtual-key code of the most recent key pressed (0 = none). Written by the key hook, read
// and cleared by the main timer, both on the user-interface thread.
extern int lastKey;

// Watches key presses for `lastKey`. Installed on the application object.
class KeyHook : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The core's messages for the user as modal message boxes. A message from a worker thread is
// handed to the user-interface thread and shown there; the worker does not wait for it.
class MessageBoxSink : public platform::MessageSink {
 public:
  void ShowMessage(std::string_view text) override;
};

class Application {
 public:
  // Runs the viewer with the arguments after the program name; returns the exit status.
  static int Run(const QStringList& arguments);
};

}  // namespace orvane::ui
