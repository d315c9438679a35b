// The hand-over of port notifications from the watcher thread to the program's event thread.
// The serial layer keeps the order and the no-re-entry rule itself; the application only
// supplies a way to run a piece of work on its event thread soon (Qt's queued invocation).
#pragma once

#include <functional>

namespace serial {

class EventThread {
  public:
    virtual ~EventThread() = default;
    // Called from the watcher thread. Must run `work` later on the event thread; it may be
    // run inside a nested event loop (a modal box), which the serial layer copes with.
    virtual void Post(std::function<void()> work) = 0;
};

}  // namespace serial
