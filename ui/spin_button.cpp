// Spin button from two QToolButtons; see spin_button.h.
#include "ui/spin_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

#include "ui/cursor.h"
#include "ui/edit_box.h"

namespace ui {

namespace {

// While a command is in flight the next step waits; it is looked for this often.
constexpr int kWaitForReply = 10;

QToolButton* MakeArrow(QWidget* parent, const QString& part, Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    SetName(button, parent->objectName() + QLatin1Char('.') + part);
    button->setAccessibleName(part);
    button->setArrowType(arrow);
    // The style draws an arrow translucent in the text colour, so the arrow of a disabled spin
    // button would fade to 2.5:1: its colour is the strongest there is, and the edit box
    // beside it says whether it is enabled.
    QPalette palette = button->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::ButtonText, Qt::black);
        palette.setColor(group, QPalette::WindowText, Qt::black);
    }
    button->setPalette(palette);
    button->setFocusPolicy(Qt::NoFocus);
    button->show();
    return button;
}

}  // namespace

SpinButton::SpinButton(QWidget* parent, const QString& name, const QRect& geometry,
                       EditBox* edit_box)
    : Control(parent, name, geometry),
      up_(MakeArrow(this, QStringLiteral("up"), Qt::UpArrow)),
      down_(MakeArrow(this, QStringLiteral("down"), Qt::DownArrow)),
      edit_box_(edit_box) {
    SetLabelName(this, {});  // named by its own name until a label beside it names it
    if (edit_box_ != nullptr)
        edit_box_->installEventFilter(this);
    repeat_.setSingleShot(true);
    connect(&repeat_, &QTimer::timeout, this, [this] { Repeat(); });
    for (QToolButton* arrow : {up_, down_}) {
        connect(arrow, &QToolButton::pressed, this, [this, arrow] { Hold(arrow); });
        // Qt releases a button that is disabled while held: the mouse may still hold it.
        connect(arrow, &QToolButton::released, this, [this, arrow] {
            if (arrow->isEnabled())
                LetGo();
        });
        connect(arrow, &QToolButton::clicked, this, [this, arrow] {
            if (!repeated_)
                Step(arrow);
        });
    }
    resizeEvent(nullptr);
}

// Only an accessibility press reaches arrows the operator cannot see: it does nothing.
void SpinButton::Step(QToolButton* arrow) {
    if (OperatorCanReach(this))
        RunHandler(arrow == up_ ? OnUpClick : OnDownClick);
}

void SpinButton::Hold(QToolButton* arrow) {
    held_ = arrow;
    repeated_ = false;
    // The release may come while the arrow is disabled, and then only the application sees it.
    qApp->installEventFilter(this);
    repeat_.start(kRepeatDelay);
}

void SpinButton::Repeat() {
    if (held_ == nullptr)
        return;
    if (!OperatorCanReach(held_) || IsBusyCursor()) {
        repeat_.start(kWaitForReply);
        return;
    }
    repeated_ = true;
    Step(held_);
    repeat_.start(kRepeatInterval);
}

void SpinButton::LetGo() {
    held_ = nullptr;
    repeat_.stop();
    qApp->removeEventFilter(this);
}

bool SpinButton::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && held_ != nullptr &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        LetGo();
        return false;
    }
    if (watched != edit_box_ || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down)
        return false;
    // A held key repeats no faster than the camera answers: a repeat that comes while a
    // command is in flight is dropped, the next one steps.
    if (!key->isAutoRepeat() || !IsBusyCursor())
        Step(key->key() == Qt::Key_Up ? up_ : down_);
    return true;
}

void SpinButton::resizeEvent(QResizeEvent*) {
    const int upper = height() / 2;
    up_->setGeometry(0, 0, width(), upper);
    down_->setGeometry(0, upper, width(), height() - upper);
}

}  // namespace ui
