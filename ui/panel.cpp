// Panel over QFrame; see panel.h.
#include "ui/panel.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

namespace {

// Room kept between a shortened caption and the panel's edges.
constexpr int kTextMargin = 2;

}  // namespace

Panel::Panel(QWidget* parent, const QString& name, const QRect& geometry, const QString& caption)
    : Control(parent, name, geometry), caption_(caption) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    NameAfterCaption();
}

void Panel::SetCaption(const QString& caption) {
    caption_ = caption;
    NameAfterCaption();
    if (elide_ != Qt::ElideNone)
        setToolTip(caption_);
    update();
}

void Panel::SetElideMode(Qt::TextElideMode mode) {
    elide_ = mode;
    setToolTip(mode != Qt::ElideNone ? caption_ : QString());
    update();
}

QString Panel::DrawnCaption() const {
    if (elide_ == Qt::ElideNone)
        return caption_;
    return fontMetrics().elidedText(caption_, elide_, contentsRect().width() - 2 * kTextMargin);
}

void Panel::SetLabelName(const QString& label_caption) {
    label_name_ = label_caption.trimmed();
    NameAfterCaption();
}

void Panel::SetShownName(const QString& words) {
    ui::SetShownName(this, words);
    NameAfterCaption();
}

// An empty accessible name would let Qt name the panel after the group it sits in.
void Panel::NameAfterCaption() {
    const QString shown = ShownName(this);
    if (!shown.isEmpty())
        setAccessibleName(shown);
    else if (!caption_.isEmpty())
        setAccessibleName(caption_);
    else
        setAccessibleName(label_name_.isEmpty() ? objectName() : label_name_);
}

void Panel::SetAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void Panel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!caption_.isEmpty()) {
        QPainter painter(this);
        const QRect room = elide_ == Qt::ElideNone
                               ? contentsRect()
                               : contentsRect().adjusted(kTextMargin, 0, -kTextMargin, 0);
        painter.drawText(room, alignment_, DrawnCaption());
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
