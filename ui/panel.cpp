// Panel over QFrame; see panel.h.
#include "ui/panel.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

Panel::Panel(QWidget* parent, const QString& name, const QRect& geometry, const QString& caption)
    : Control(parent, name, geometry), caption_(caption) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    NameAfterCaption();
}

void Panel::SetCaption(const QString& caption) {
    caption_ = caption;
    NameAfterCaption();
    update();
}

void Panel::SetLabelName(const QString& label_caption) {
    label_name_ = label_caption.trimmed();
    NameAfterCaption();
}

// An empty accessible name would let Qt name the panel after the group it sits in.
void Panel::NameAfterCaption() {
    setAccessibleName(caption_.isEmpty() ? (label_name_.isEmpty() ? objectName() : label_name_)
                                         : caption_);
}

void Panel::SetAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void Panel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!caption_.isEmpty()) {
        QPainter painter(this);
        painter.drawText(contentsRect(), alignment_, caption_);
    }
}

// The press is taken here so that neither it nor the release reaches the panel underneath.
void Panel::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void Panel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A click on a label lying on the panel reaches here too; it is the label's, not ours.
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && rect().contains(at) && childAt(at) == nullptr) {
        RunHandler(OnClick);
    }
}

}  // namespace ui
