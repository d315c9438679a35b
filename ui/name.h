// Every control, page and tab sheet carries its name twice: as objectName for code and as
// accessible description, which screen readers and UI automation use to find it.
//
// Its accessible name is what the operator reads as its caption: its own (a button's text, a
// group's title, a label's caption, even an empty one), or for a control without one (edit
// box, list, track bar, spin button, progress bar, memo) the caption of the label beside it
// (Label::Names). Qt would otherwise name a control without a caption after the group box
// it sits in, so that every box of a group sounds alike to a screen reader. A control with
// neither is named by what it shows, in words ("RAM dump"); its own name is no word a screen
// reader should say.
#pragma once

#include <QString>

class QWidget;

namespace ui {

void SetName(QWidget* widget, const QString& name);

// For a control without a caption of its own: its accessible name, the caption of the label
// beside it without blanks at either end. Until one is given, and while that caption is empty,
// such a control is named by what it shows (SetShownName), else by its own name, never by its
// group's caption.
void SetLabelName(QWidget* control, const QString& label_caption);

// What a control without a caption shows, in a few words ("Command to send"): its accessible
// name while no label beside it says more. For a button whose caption another button has too,
// what it does, beginning with that caption ("Exit: close the program"). `after_label` follows the
// caption of such a label for a control that shows a part of what the label says ("Camera->PC" and
// " progress").
void SetShownName(QWidget* control, const QString& words, const QString& after_label = {});
QString ShownName(const QWidget* control);

}  // namespace ui
