// Label over QLabel; see label.h.
#include "ui/label.h"

#include <QEvent>
#include <QMouseEvent>

namespace ui {

Label::Label(QWidget* parent, const QString& name, const QRect& geometry, const QString& caption)
    : Control(parent, name, geometry) {
    // Captions are plain text: leading blanks and any '<' are shown as they stand.
    setTextFormat(Qt::PlainText);
    setText(caption);
    FitToCaption();
}

void Label::SetCaption(const QString& caption) {
    setText(caption);
    FitToCaption();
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
