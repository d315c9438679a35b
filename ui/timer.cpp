// Timer over QTimer; see timer.h.
#include "ui/timer.h"

namespace ui {

Timer::Timer(QObject* parent, const QString& name, int interval_ms)
    : QObject(parent), interval_(interval_ms) {
    setObjectName(name);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { RunHandler(OnTimer); });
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
