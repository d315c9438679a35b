// Track bar over QSlider; see track_bar.h.
#include "ui/track_bar.h"

namespace ui {

TrackBar::TrackBar(QWidget* parent, const QString& name, const QRect& geometry, int min, int max)
    : Control(parent, name, geometry) {
    SetLabelName(this, {});  // named by its own name until a label beside it names it
    setOrientation(Qt::Horizontal);
    setRange(min, max);
    setSingleStep(1);
    setPageStep(2);
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(1);
    accepted_ = value();
    connect(this, &QSlider::valueChanged, this, [this] {
        if (code_change_) {
            return;
        }
        // Only an accessibility action moves a bar the operator cannot reach: it is turned back.
        if (!OperatorCanReach(this)) {
            CodeChange guard(code_change_);
            setValue(accepted_);
            return;
        }
        accepted_ = value();
        RunHandler(OnChange);
    });
}

template <class Change>
void TrackBar::ChangeFromCode(Change change) {
    const int before = value();
    {
        CodeChange guard(code_change_);
        change();
    }
    accepted_ = value();
    if (value() != before) {
        CallHandler(OnChange);
    }
}

void TrackBar::SetMin(int min) {
    ChangeFromCode([&] { setMinimum(min); });
}

void TrackBar::SetMax(int max) {
    ChangeFromCode([&] { setMaximum(max); });
}

void TrackBar::SetRange(int min, int max) {
    ChangeFromCode([&] { setRange(min, max); });
}

void TrackBar::SetPosition(int position) {
    ChangeFromCode([&] { setValue(position); });
}

}  // namespace ui
