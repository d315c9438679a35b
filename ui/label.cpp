// Label over QLabel; see label.h.
#include "ui/label.h"

#include <QEvent>
#include <QMouseEvent>

#include "ui/panel.h"

namespace ui {

Label::Label(QWidget* parent, const QString& name, const QRect& geometry, const QString& caption)
    : Control(parent, name, geometry) {
    // Captions are plain text: leading blanks and any '<' are shown as they stand.
    setTextFormat(Qt::PlainText);
    setText(caption);
    FitToCaption();
    // Qt names a label without text after the group it sits in, unless a label names it: this
    // one names itself, so an empty caption is an empty name.
    setBuddy(this);
}

void Label::SetCaption(const QString& caption) {
    setText(caption);
    FitToCaption();
    NameControls();
}

void Label::Names(QWidget* control) {
    named_.append(control);
    NameControls();
}

void Label::NameControls() {
    for (const QPointer<QWidget>& control : named_) {
        // ui::Panel: inside a label, Panel alone is QFrame's frame shape.
        if (auto* panel = dynamic_cast<ui::Panel*>(control.data())) {
            panel->SetLabelName(text());
        } else if (control) {
            SetLabelName(control, text());
        }
    }
}

void Label::SetAutoSize(bool auto_size) {
    auto_size_ = auto_size;
    FitToCaption();
}

void Label::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        RunHandler(OnDblClick);
    }
}

void Label::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FitToCaption();
    }
}

void Label::FitToCaption() {
    if (auto_size_) {
        resize(sizeHint());
    }
}

}  // namespace ui
