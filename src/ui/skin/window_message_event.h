// The private window messages of the viewer as Qt events.
//
// A message is a QEvent whose type is the message's numeric value (every MSG_... constant of
// platform/window_messages.h and ui/skin/control_messages.h lies above QEvent::User),
// carrying the two integers wParam and lParam. Controls, the video window and the engine's
// worker threads post them with QCoreApplication::postEvent, which is safe from any thread;
// the receiver handles them in
// QObject::event():
//
//   bool MainWindow::event(QEvent* e) {
//     if (auto* m = skin::WindowMessageEvent::From(e, skin::MSG_SLIDER_SET)) { ...; return true; }
//     return SkinnedDialog::event(e);
//   }
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cstdint>

#include "platform/window_messages.h"
#include "ui/skin/control_messages.h"

namespace orvane::skin {

class WindowMessageEvent : public QEvent {
 public:
  WindowMessageEvent(uint32_t message, intptr_t wParam, intptr_t lParam)
      : QEvent(static_cast<QEvent::Type>(message)), wParam_(wParam), lParam_(lParam) {}

  uint32_t message() const { return static_cast<uint32_t>(type()); }
  intptr_t wParam() const { return wParam_; }
  intptr_t lParam() const { return lParam_; }

  // The event as a window message when it is one with the given number, else null.
  static const WindowMessageEvent* From(const QEvent* e, uint32_t message) {
    if (e == nullptr || static_cast<uint32_t>(e->type()) != message) return nullptr;
    return dynamic_cast<const WindowMessageEvent*>(e);
  }

  // Posts a message to `receiver`; the event loop of the receiver's thread delivers it later.
  static void Post(QObject* receiver, uint32_t message, intptr_t wParam, intptr_t lParam) {
    if (receiver != nullptr)
      QCoreApplication::postEvent(receiver, new WindowMessageEvent(message, wParam, lParam));
  }

 private:
  intptr_t wParam_;
  intptr_t lParam_;
};

// The sink the core posts through (the engine, the network client): it turns each message into
// a posted WindowMessageEvent for one receiver. The receiver must outlive every thread that
// posts through the sink (the main window owns the engine, so it does).
class QtWindowMessageSink : public platform::WindowMessageSink {
 public:
  explicit QtWindowMessageSink(QObject* receiver) : receiver_(receiver) {}
  void PostWindowMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override {
    WindowMessageEvent::Post(receiver_, message, wParam, lParam);
  }
  QObject* receiver() const { return receiver_; }

 private:
  QObject* receiver_;
};

}  // namespace orvane::skin
