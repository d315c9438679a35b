// A timer: OnTimer runs every Interval milliseconds while it is enabled. It starts stopped.
// Enabling an enabled timer changes nothing; a new interval restarts a running timer; an
// interval of 0 keeps it from firing.
// A timer keeps firing while a box raised by its own handler is open: the tick re-enters the
// handler inside the box's loop, as the connection timer's give-up relies on. Ticks that come
// while one is still waiting to run make one.
#pragma once

#include <QObject>
#include <QTimer>

#include "ui/handler.h"

namespace ui {

class Timer : public QObject {
  public:
    Timer(QObject* parent, const QString& name, int interval_ms);

    int Interval() const { return interval_; }
    void SetInterval(int interval_ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    Handler OnTimer;

  private:
    void Update();
    void Tick();

    QTimer timer_;
    int interval_;
    bool enabled_ = false;
    bool tick_waiting_ = false;
};

}  // namespace ui
