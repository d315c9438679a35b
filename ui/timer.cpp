// Timer over QTimer; see timer.h.
#include "ui/timer.h"

namespace ui {

Timer::Timer(QObject* parent, const QString& name, int interval_ms)
    : QObject(parent), interval_(interval_ms) {
    setObjectName(name);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::Tick);
}

// Qt does not deliver a timer's next timeout while its handler still runs, even inside a nested
// loop; the handler therefore runs from a queued call, and the timeout returns at once.
void Timer::Tick() {
    if (tick_waiting_) {
        return;
    }
    tick_waiting_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            tick_waiting_ = false;
            // Stopped after the tick came: the handler no longer runs.
            if (enabled_ && interval_ > 0) {
                RunHandler(OnTimer);
            }
        },
        Qt::QueuedConnection);
}

void Timer::SetInterval(int interval_ms) {
    if (interval_ms == interval_) {
        return;
    }
    interval_ = interval_ms;
    Update();
}

void Timer::SetEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    Update();
}

void Timer::Update() {
    if (enabled_ && interval_ > 0) {
        timer_.start(interval_);
    } else {
        timer_.stop();
    }
}

}  // namespace ui
