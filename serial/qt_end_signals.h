// The first end signal (serial/end_signals) handed to Qt's event loop: the window and the
// command-line front end end through their own end path, on the event thread, also while a
// modal box's nested loop runs.
#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace serial {

class QtEndSignals {
  public:
    // `end` runs once on the event thread with the signal, as soon as the loop runs after the
    // first end signal (at once if one arrived before). Needs InstallEndSignals and the
    // application; does nothing when the signals were not installed.
    explicit QtEndSignals(std::function<void(int signal)> end);

  private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace serial
