// Spin button from two QToolButtons; see spin_button.h.
#include "ui/spin_button.h"

#include <QToolButton>

namespace ui {

namespace {

QToolButton* MakeArrow(QWidget* parent, const QString& part, Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    SetName(button, parent->objectName() + QLatin1Char('.') + part);
    button->setAccessibleName(part);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->show();
    return button;
}

}  // namespace

SpinButton::SpinButton(QWidget* parent, const QString& name, const QRect& geometry)
    : Control(parent, name, geometry),
      up_(MakeArrow(this, QStringLiteral("up"), Qt::UpArrow)),
      down_(MakeArrow(this, QStringLiteral("down"), Qt::DownArrow)) {
    // Only an accessibility press reaches arrows the operator cannot see.
    connect(up_, &QToolButton::clicked, this, [this] {
        if (OperatorCanReach(this))
            RunHandler(OnUpClick);
    });
    connect(down_, &QToolButton::clicked, this, [this] {
        if (OperatorCanReach(this))
            RunHandler(OnDownClick);
    });
    resizeEvent(nullptr);
}

void SpinButton::resizeEvent(QResizeEvent*) {
    const int upper = height() / 2;
    up_->setGeometry(0, 0, width(), upper);
    down_->setGeometry(0, upper, width(), height() - upper);
}

}  // namespace ui
