// Readable text colours; see readable.h.
#include "ui/readable.h"

#include <QWidget>

#include <cmath>
#include <utility>

namespace ui {

namespace {

double Luminance(const QColor& color) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

QColor Mix(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t));
}

// The colour nearest `text` on the way to `strong` that is readable on `background`; black or
// white when even `strong` is not.
QColor ReadableOn(const QColor& text, const QColor& strong, const QColor& background) {
    constexpr int kSteps = 64;
    for (int i = 0; i <= kSteps; ++i) {
        const QColor candidate = Mix(text, strong, static_cast<double>(i) / kSteps);
        if (Contrast(candidate, background) >= kReadableContrast)
            return candidate;
    }
    return Contrast(Qt::black, background) >= Contrast(Qt::white, background) ? QColor(Qt::black)
                                                                              : QColor(Qt::white);
}

// Each text role with the background it is drawn on. A progress bar's count is drawn over the
// filled chunk in HighlightedText on Highlight (white on the style's blue, 3.7:1, and on its
// disabled grey), and over the empty groove in Text on Base.
constexpr std::pair<QPalette::ColorRole, QPalette::ColorRole> kTextOn[] = {
    {QPalette::WindowText, QPalette::Window},
    {QPalette::Text, QPalette::Base},
    {QPalette::ButtonText, QPalette::Button},
    {QPalette::HighlightedText, QPalette::Highlight},
};

}  // namespace

double Contrast(const QColor& a, const QColor& b) {
    double light = Luminance(a) + 0.05;
    double dark = Luminance(b) + 0.05;
    if (light < dark)
        std::swap(light, dark);
    return light / dark;
}

QPalette ReadablePalette(QPalette palette) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto& [text, background] : kTextOn) {
            palette.setColor(
                group, text,
                ReadableOn(palette.color(group, text), palette.color(QPalette::Active, text),
                           palette.color(group, background)));
        }
    }
    return palette;
}

void SetBackground(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(ReadablePalette(palette));
}

}  // namespace ui
