// Progress bar over QProgressBar; see progress_bar.h.
#include "ui/progress_bar.h"

#include <algorithm>
#include <utility>

namespace ui {

ProgressBar::ProgressBar(QWidget* parent, const QString& name, const QRect& geometry, int min,
                         int max)
    : Control(parent, name, geometry) {
    SetLabelName(this, {});  // named by its own name until a label beside it names it
    setTextVisible(false);
    setRange(min, max);
    setValue(min);
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);
    connect(&frame_, &QTimer::timeout, this, [this] { Present(); });
}

void ProgressBar::SetMin(int min) {
    Present();
    setMinimum(min);
}

void ProgressBar::SetMax(int max) {
    Present();
    setMaximum(max);
}

int ProgressBar::Position() const {
    return position_ ? *position_ : value();
}

void ProgressBar::SetPosition(int position) {
    // QProgressBar ignores a value outside its range instead of moving to the end.
    const int held = std::clamp(position, minimum(), std::max(minimum(), maximum()));
    if (held == Position())
        return;
    position_ = held;
    Changed();
    CallHandler(OnChange);
}

void ProgressBar::ShowCount(int done, int total, const QString& unit) {
    format_ = QStringLiteral("%1 / %2 %3").arg(done).arg(total).arg(unit);
    Changed();
}

void ProgressBar::ShowPositionCount(const QString& unit) {
    Present();
    setFormat(QStringLiteral("%v / %m ") + unit);  // the bar's own value and maximum
    setTextVisible(true);
}

void ProgressBar::HideCount() {
    Present();
    setTextVisible(false);
}

QString ProgressBar::CountText() const {
    // What the bar will show is read only when asked for.
    const_cast<ProgressBar*>(this)->Present();
    return isTextVisible() ? text() : QString();
}

void ProgressBar::Changed() {
    if (frame_.isActive())
        return;
    if (!drawn_.isValid() || drawn_.elapsed() >= kFrameMs) {
        Present();
        return;
    }
    frame_.start(static_cast<int>(kFrameMs - drawn_.elapsed()));
}

void ProgressBar::Present() {
    frame_.stop();
    if (!position_ && !format_)
        return;
    drawn_.start();
    if (const std::optional<QString> format = std::exchange(format_, std::nullopt)) {
        setFormat(*format);
        setTextVisible(true);
    }
    if (const std::optional<int> position = std::exchange(position_, std::nullopt))
        setValue(*position);
}

}  // namespace ui
