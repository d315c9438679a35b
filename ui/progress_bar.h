// A progress bar without a percentage text; a copy may show its count on it ("75 / 256
// words"). The position is kept within the range, as the original's bar moved to the nearer
// end for a value outside it.
#pragma once

#include <QProgressBar>

#include "ui/control.h"

namespace ui {

class ProgressBar : public Control<QProgressBar> {
  public:
    ProgressBar(QWidget* parent, const QString& name, const QRect& geometry, int min = 0,
                int max = 100);

    int Min() const { return minimum(); }
    int Max() const { return maximum(); }
    void SetMin(int min) { setMinimum(min); }
    void SetMax(int max) { setMaximum(max); }
    int Position() const { return value(); }
    void SetPosition(int position);

    // A count written on the bar: `done` of `total`, in `unit`, whatever the position.
    void ShowCount(int done, int total, const QString& unit);
    // The position and the maximum written on the bar, in `unit`, as they change.
    void ShowPositionCount(const QString& unit);
    void HideCount();
    QString CountText() const { return isTextVisible() ? text() : QString(); }
};

}  // namespace ui
