// Progress bar over QProgressBar; see progress_bar.h.
#include "ui/progress_bar.h"

#include <algorithm>

namespace ui {

ProgressBar::ProgressBar(QWidget* parent, const QString& name, const QRect& geometry, int min,
                         int max)
    : Control(parent, name, geometry) {
    SetLabelName(this, {});  // named by its own name until a label beside it names it
    setTextVisible(false);
    setRange(min, max);
    setValue(min);
}

void ProgressBar::SetPosition(int position) {
    // QProgressBar ignores a value outside its range instead of moving to the end.
    setValue(std::clamp(position, minimum(), std::max(minimum(), maximum())));
}

void ProgressBar::ShowCount(int done, int total, const QString& unit) {
    setFormat(QStringLiteral("%1 / %2 %3").arg(done).arg(total).arg(unit));
    setTextVisible(true);
}

void ProgressBar::ShowPositionCount(const QString& unit) {
    setFormat(QStringLiteral("%v / %m ") + unit);  // the bar's own value and maximum
    setTextVisible(true);
}

void ProgressBar::HideCount() {
    setTextVisible(false);
}

}  // namespace ui
