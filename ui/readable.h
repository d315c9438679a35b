// Text that stays readable in every state. Qt's disabled palette greys text to near its
// background (#BEBEBE on #EFEFEF or on a silver base), so a display the operator reads while a
// command is in flight, or one that is disabled for good, would vanish. Here every disabled
// text colour is darkened just enough to keep the contrast screen-reading guidelines ask for,
// and no more, so a disabled control still looks disabled.
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace ui {

// The least contrast between a text and its background, disabled or not.
inline constexpr double kReadableContrast = 4.5;

// The contrast ratio of two colours from their relative luminance: 1 (same) to 21.
double Contrast(const QColor& a, const QColor& b);

// `palette` with each text colour of every group moved toward the active group's text colour
// until it reaches kReadableContrast against the background it is drawn on.
QPalette ReadablePalette(QPalette palette);

// Gives `widget` the background `color` for its role `role` in every state, its text still
// readable on it.
void SetBackground(QWidget* widget, QPalette::ColorRole role, const QColor& color);

}  // namespace ui
