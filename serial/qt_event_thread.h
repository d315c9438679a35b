// Runs the port's notifications on Qt's event thread: the watcher thread posts, the event
// loop runs them (also inside a modal box's nested loop; the serial layer keeps them in
// order and never re-enters a running handler). The window and the command-line front end
// both run their port this way; it needs Qt's core library only.
#pragma once

#include <QObject>

#include "serial/event_thread.h"

namespace serial {

class QtEventThread : public serial::EventThread {
  public:
    explicit QtEventThread(QObject* context) : context_(context) {}
    void Post(std::function<void()> work) override;

  private:
    QObject* context_;
};

}  // namespace serial
