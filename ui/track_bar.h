// A horizontal track bar. Its position stays within its range; OnChange runs whenever the
// position actually changes, whether the operator moved it or code set it (a new range that
// moves the position counts as a change). A bar the operator cannot reach keeps its position
// against accessibility actions too.
#pragma once

#include <QSlider>

#include "ui/control.h"
#include "ui/handler.h"

namespace ui {

class TrackBar : public Control<QSlider> {
  public:
    TrackBar(QWidget* parent, const QString& name, const QRect& geometry, int min = 0,
             int max = 10);

    int Min() const { return minimum(); }
    int Max() const { return maximum(); }
    void SetMin(int min);
    void SetMax(int max);
    void SetRange(int min, int max);

    int Position() const { return value(); }
    // Clamped to the range: a larger value shows as the maximum.
    void SetPosition(int position);

    int PageSize() const { return pageStep(); }
    void SetPageSize(int size) { setPageStep(size); }
    // Distance between tick marks.
    int Frequency() const { return tickInterval(); }
    void SetFrequency(int frequency) { setTickInterval(frequency); }

    Handler OnChange;

  private:
    template <class Change>
    void ChangeFromCode(Change change);

    int accepted_ = 0;  // the position as code or the operator last left it
    bool code_change_ = false;
};

}  // namespace ui
