// Hands the port's notifications to Qt's event loop: the watcher thread posts each as a
// queued call, and the loop of the thread that owns `context` runs them (also inside a modal
// box's nested loop; the serial layer keeps them in order and never re-enters a running
// handler). The window and the command-line front end both run their port this way; it needs
// Qt's core library only.
#pragma once

#include <QObject>

#include "serial/event_thread.h"

namespace serial {

class QtEventLoopPoster : public serial::EventThread {
  public:
    explicit QtEventLoopPoster(QObject* context) : context_(context) {}
    void Post(std::function<void()> work) override;

  private:
    QObject* context_;
};

}  // namespace serial
