// A progress bar without a percentage text; a copy may show its count on it ("75 / 256
// words"). The position is kept within the range, as the original's bar moved to the nearer
// end for a value outside it.
//
// A copy moves the bar once an exchange, and Qt draws a progress bar at once, synchronously, on
// every change of its value; against a camera that answers at once that drawing was most of the
// window's time per exchange. So a change that follows the last one drawn within a display frame
// (kFrameMs) is drawn when that frame is over, with whatever the bar holds by then:
// the operator sees at most one picture of the bar a frame, and always the last. Position() and
// CountText() are what the bar holds, drawn or not; OnChange runs on every change of the position.
#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

#include <optional>

#include "ui/control.h"
#include "ui/handler.h"

namespace ui {

class ProgressBar : public Control<QProgressBar> {
  public:
    static constexpr int kFrameMs = 16;

    ProgressBar(QWidget* parent, const QString& name, const QRect& geometry, int min = 0,
                int max = 100);

    int Min() const { return minimum(); }
    int Max() const { return maximum(); }
    void SetMin(int min);
    void SetMax(int max);
    int Position() const;
    void SetPosition(int position);

    // A count written on the bar: `done` of `total`, in `unit`, whatever the position.
    void ShowCount(int done, int total, const QString& unit);
    // The position and the maximum written on the bar, in `unit`, as they change.
    void ShowPositionCount(const QString& unit);
    void HideCount();
    QString CountText() const;

    Handler OnChange;

  private:
    // Draws the next frame now when the last was drawn a frame's time ago, else when that time
    // is over.
    void Changed();
    // Hands what waits to Qt, which draws it.
    void Present();

    std::optional<int> position_;  // waiting to be drawn
    std::optional<QString> format_;
    QTimer frame_;
    QElapsedTimer drawn_;
};

}  // namespace ui
