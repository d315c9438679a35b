// Keeping the focus where the operator put it; see focus_guard.h.
#include "ui/focus_guard.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>

#include <limits>

#include "ui/control.h"
#include "ui/radio_group.h"

namespace ui {

namespace {

bool IsArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

bool Harmless(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QTabBar*>(widget) != nullptr;
}

// Two items of one radio group: the focus follows the checked item among them.
bool SameRadioGroup(const QWidget* a, const QWidget* b) {
    return a != nullptr && b != nullptr && qobject_cast<const QRadioButton*>(a) != nullptr &&
           qobject_cast<const QRadioButton*>(b) != nullptr &&
           a->parentWidget() == b->parentWidget();
}

}  // namespace

FocusGuard::FocusGuard(QWidget* window, QWidget* tabs)
    : QObject(window), window_(window), tabs_(tabs) {
    setObjectName(QStringLiteral("FocusGuard"));
    qApp->installEventFilter(this);
}

void FocusGuard::GiveFocus(QWidget* control) {
    control->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    if (auto* guard = control->window()->findChild<FocusGuard*>(QStringLiteral("FocusGuard"),
                                                                Qt::FindDirectChildrenOnly))
        guard->acted_on_ = control;
    control->setFocus(Qt::OtherFocusReason);
}

bool FocusGuard::Acts(const QWidget* control) {
    return qobject_cast<const QAbstractButton*>(control) != nullptr ||
           qobject_cast<const QAbstractSlider*>(control) != nullptr;
}

bool FocusGuard::Mine(const QWidget* widget) const {
    return widget != nullptr && widget->window() == window_;
}

bool FocusGuard::CanTakeFocus(const QWidget* widget) {
    return widget != nullptr && OperatorCanReach(widget) && widget->focusPolicy() != Qt::NoFocus;
}

bool FocusGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!Mine(widget))
                break;
            const auto* key = static_cast<QKeyEvent*>(event);
            tab_pressed_ = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            if (!tab_pressed_ && widget == QApplication::focusWidget())
                acted_on_ = widget;
            // Arrows leave no button for the next control; a radio group's items keep them.
            if (IsArrow(key->key()) && key->modifiers() == Qt::NoModifier) {
                const auto* button = qobject_cast<QAbstractButton*>(widget);
                if (button != nullptr && !button->autoExclusive())
                    return true;
            }
            break;
        }
        case QEvent::KeyRelease:
            tab_pressed_ = false;
            break;
        case QEvent::MouseButtonPress: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (Mine(widget) && widget->focusPolicy() & Qt::ClickFocus)
                acted_on_ = widget;
            break;
        }
        case QEvent::FocusIn: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (Mine(widget) && widget->isWidgetType() && widget != window_)
                return FocusIn(widget, static_cast<QFocusEvent*>(event)->reason());
            break;
        }
        case QEvent::EnabledChange:
        case QEvent::Show:
        case QEvent::WindowActivate: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (Mine(widget))
                SettleLater();
            break;
        }
        default:
            break;
    }
    return false;
}

// Returns true when the focus was taken elsewhere (the event is not delivered).
bool FocusGuard::FocusIn(QWidget* widget, Qt::FocusReason reason) {
    // A focus the keyboard will act on is drawn with its mark, wherever it came from.
    if (reason != Qt::MouseFocusReason)
        window_->setAttribute(Qt::WA_KeyboardFocusChange);
    const bool tab = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    const bool operators = (tab && tab_pressed_) || reason == Qt::MouseFocusReason ||
                           reason == Qt::ShortcutFocusReason;
    if (tab && tab_pressed_) {
        tab_pressed_ = false;
        // Tabbing into a radio group lands on its checked item.
        if (auto* group = dynamic_cast<RadioGroup*>(widget->parentWidget());
            group != nullptr && group->ItemIndex() >= 0) {
            QWidget* checked = RadioGroup::FocusTarget(widget);
            if (checked != widget && CanTakeFocus(checked)) {
                acted_on_ = checked;
                checked->setFocus(reason);
                return true;
            }
        }
        acted_on_ = widget;
    }
    if (operators)
        acted_on_ = widget;
    if (operators || moving_ || !Acts(widget) || widget == acted_on_ ||
        SameRadioGroup(widget, acted_on_) || widget == RadioGroup::FocusTarget(acted_on_))
        return false;
    QWidget* home = Home();
    MoveTo(home != widget ? home : nullptr);
    return true;
}

void FocusGuard::SettleLater() {
    if (settle_posted_)
        return;
    settle_posted_ = true;
    QMetaObject::invokeMethod(
        this, [this] { Settle(); }, Qt::QueuedConnection);
}

// The focus comes back to the control acted on once it can take it, and at start goes to a
// harmless control with its focus mark.
void FocusGuard::Settle() {
    settle_posted_ = false;
    if (!window_->isActiveWindow())
        return;
    QWidget* focus = window_->focusWidget();
    if (focus != nullptr && focus != fallback_)
        return;
    QWidget* home = Home();
    if (home == nullptr || home == focus)
        return;
    window_->setAttribute(Qt::WA_KeyboardFocusChange);
    MoveTo(home);
}

// The focus to `home`; remembered when it stands in for the control acted on.
void FocusGuard::MoveTo(QWidget* home) {
    moving_ = true;
    if (home != nullptr)
        home->setFocus(Qt::OtherFocusReason);
    else if (QWidget* focus = window_->focusWidget())
        focus->clearFocus();
    moving_ = false;
    fallback_ = home != RadioGroup::FocusTarget(acted_on_) ? home : nullptr;
}

QWidget* FocusGuard::Home() const {
    QWidget* wanted = RadioGroup::FocusTarget(acted_on_);
    if (CanTakeFocus(wanted))
        return wanted;
    return HarmlessNear(acted_on_);
}

// The harmless control nearest `control` on the page on show (the first in the tab order
// when there is no control), else the tab bar.
QWidget* FocusGuard::HarmlessNear(const QWidget* control) const {
    QWidget* best = nullptr;
    qint64 best_distance = std::numeric_limits<qint64>::max();
    const QPoint from =
        control != nullptr ? control->mapTo(window_, control->rect().center()) : QPoint(0, 0);
    for (QWidget* w = window_->nextInFocusChain(); w != nullptr && w != window_;
         w = w->nextInFocusChain()) {
        if (!Harmless(w) || w == tabs_ || !CanTakeFocus(w) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (control == nullptr)
            return w;
        const QPoint d = w->mapTo(window_, w->rect().center()) - from;
        const qint64 distance = qint64{d.x()} * d.x() + qint64{d.y()} * d.y();
        if (distance < best_distance) {
            best = w;
            best_distance = distance;
        }
    }
    if (best != nullptr)
        return best;
    return CanTakeFocus(tabs_) ? tabs_ : nullptr;
}

}  // namespace ui
