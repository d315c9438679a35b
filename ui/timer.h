// A timer: OnTimer runs every Interval milliseconds while it is enabled. It starts stopped.
// Enabling an enabled timer changes nothing; a new interval restarts a running timer; an
// interval of 0 keeps it from firing.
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

    QTimer timer_;
    int interval_;
    bool enabled_ = false;
};

}  // namespace ui
