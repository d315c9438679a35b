// Every control, page and tab sheet carries its name twice: as objectName for code and as
// accessible description, which screen readers and UI automation use to find it.
//
// Its accessible name is what the operator reads as its caption: its own (a button's text, a
// group's title, a label's caption, even an empty one), or for a control without one (edit
// box, list, track bar, spin button, progress bar, memo) the caption of the label beside it
// (Label::Names). Qt would otherwise name a control without a caption after the group box
// it sits in, so that every box of a group sounds alike to a screen reader.
#pragma once

#include <QString>

class QWidget;

namespace ui {

void SetName(QWidget* widget, const QString& name);

// For a control without a caption of its own: its accessible name, the caption of the label
// beside it without blanks at either end. Until one is given, and while that caption is empty,
// such a control is named by its own name, never by its group's caption.
void SetLabelName(QWidget* control, const QString& label_caption);

}  // namespace ui
