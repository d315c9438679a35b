// Page control over QTabWidget; see page_control.h.
#include "ui/page_control.h"

#include <QTabBar>

#include <algorithm>
#include <utility>

#include "ui/page_control_accessible.h"
#include "ui/radio_group.h"

namespace ui {

namespace {

// Every tab has the same width, as in the original layout, as long as the tabs on show fit the
// control side by side at that width. When they do not (all seven at once), each tab takes the
// width its caption needs and an equal share of what is left, so every tab stays in view with
// its caption whole and no scroll arrows hide one.
class FixedWidthTabBar : public QTabBar {
  public:
    explicit FixedWidthTabBar(QWidget* parent) : QTabBar(parent) {}

  protected:
    QSize tabSizeHint(int index) const override {
        return {TabWidth(index), QTabBar::tabSizeHint(index).height()};
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

  private:
    int TabWidth(int index) const {
        int shown = 0;
        int needed = 0;
        for (int i = 0; i < count(); ++i) {
            if (isTabVisible(i)) {
                ++shown;
                needed += QTabBar::tabSizeHint(i).width();
            }
        }
        const int room = parentWidget()->width() - kRoomMargin;
        if (shown == 0 || shown * PageControl::kTabWidth <= room)
            return PageControl::kTabWidth;
        return QTabBar::tabSizeHint(index).width() + std::max(0, room - needed) / shown;
    }

    // The tab bar starts a little inside the control's frame.
    static constexpr int kRoomMargin = 4;
};

}  // namespace

TabSheet::TabSheet(const QString& name, const QString& caption) : caption_(caption) {
    SetName(this, name);
}

PageControl::PageControl(QWidget* parent, const QString& name, const QRect& geometry)
    : Control(parent, name, geometry) {
    InstallPageControlAccessibility();
    setTabBar(new FixedWidthTabBar(this));
    tabBar()->setExpanding(false);
    tabBar()->setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    connect(this, &QTabWidget::currentChanged, this, &PageControl::CurrentChanged);
}

// Qt moves the current tab by itself when the active tab is hidden; only a switch that no code
// of ours asked for is the operator's.
void PageControl::CurrentChanged(int index) {
    if (!code_change_ && index >= 0 && !isTabVisible(index)) {
        // Qt's key, wheel and accessibility paths skip disabled tabs, which hidden tabs are;
        // any path that does not is turned back here, before anything is drawn or read.
        CodeChange guard(code_change_);
        setCurrentIndex(shown_);
        return;
    }
    shown_ = index;
    if (!code_change_) {
        RunHandler(OnChange);
    }
}

TabSheet* PageControl::AddPage(const QString& name, const QString& caption) {
    CodeChange guard(code_change_);
    auto* page = new TabSheet(name, caption);
    addTab(page, caption);
    pages_.append(page);
    return page;
}

TabSheet* PageControl::Page(int index) const {
    return index >= 0 && index < pages_.size() ? pages_[index] : nullptr;
}

void PageControl::SetActivePageIndex(int index) {
    if (index < 0 || index >= pages_.size()) {
        return;
    }
    CodeChange guard(code_change_);
    setCurrentIndex(index);
}

void PageControl::SetEnabled(bool enabled) {
    if (!enabled && isEnabled()) {
        QWidget* focus = window()->focusWidget();
        focus_while_disabled_ = focus != nullptr && isAncestorOf(focus) ? focus : nullptr;
        setEnabled(false);
        Lift(focus != nullptr && focus == kept_.control);
        return;
    }
    if (!enabled)
        return;
    PutBack();
    setEnabled(true);
    // Only where the focus is nowhere: a control the operator clicked meanwhile keeps it. In a
    // radio group the focus goes to the item checked meanwhile.
    QWidget* focus = RadioGroup::FocusTarget(focus_while_disabled_);
    focus_while_disabled_ = nullptr;
    if (focus != nullptr && window()->focusWidget() == nullptr && focus->isVisible() &&
        focus->isEnabled()) {
        focus->setFocus(Qt::OtherFocusReason);
    }
}

void PageControl::KeepReachable(QWidget* control, std::function<bool()> when) {
    kept_.control = control;
    kept_.when = std::move(when);
}

void PageControl::Lift(bool had_focus) {
    QWidget* control = kept_.control;
    QWidget* page = currentWidget();
    if (control == nullptr || page == nullptr || !page->isAncestorOf(control) ||
        control->isHidden() || !control->isVisibleTo(page) || !kept_.when || !kept_.when())
        return;
    kept_.home = control->parentWidget();
    kept_.geometry = control->geometry();
    const QPoint at = control->mapTo(parentWidget(), QPoint(0, 0));
    control->setParent(parentWidget());
    control->move(at);
    control->show();
    control->raise();
    if (had_focus)
        control->setFocus(Qt::OtherFocusReason);
}

void PageControl::PutBack() {
    QWidget* control = kept_.control;
    if (control == nullptr || kept_.home == nullptr)
        return;
    const bool had_focus = control->hasFocus();
    control->setParent(kept_.home);
    control->setGeometry(kept_.geometry);
    control->show();
    kept_.home = nullptr;
    // Given back with the page below, where the focus was before the control was disabled.
    if (had_focus)
        focus_while_disabled_ = control;
}

void PageControl::SetTabVisible(int index, bool visible) {
    if (index < 0 || index >= pages_.size()) {
        return;
    }
    CodeChange guard(code_change_);
    const bool was_visible = isTabVisible(index);
    if (was_visible && !visible)
        TellTabShown(tabBar(), index, false);
    tabBar()->setTabEnabled(index, visible);
    setTabVisible(index, visible);
    if (!was_visible && visible)
        TellTabShown(tabBar(), index, true);
    // The page of a hidden tab is disabled too, so no accessibility action presses a button,
    // item, check box or spin arrow on it. Its controls keep their own enabled state, and code
    // still sets their values and runs their handlers.
    pages_[index]->setEnabled(visible);
}

}  // namespace ui
