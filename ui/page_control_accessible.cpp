// The accessible interfaces of a page control's tab bar and page stack; see
// page_control_accessible.h. Children are numbered among the tabs on show; Qt's tab bar numbers
// the tab in its own focus and selection events by its place among all tabs, so those events
// are renumbered on their way to the screen reader, and an event of a hidden tab goes nowhere.
#include "ui/page_control_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>

#include <map>

#include "ui/page_control.h"

namespace ui {

namespace {

PageControl* PageControlOf(const QWidget* widget) {
    return widget == nullptr ? nullptr : dynamic_cast<PageControl*>(widget->parentWidget());
}

bool IsPagesTabBar(QObject* object) {
    auto* bar = qobject_cast<QTabBar*>(object);
    return bar != nullptr && PageControlOf(bar) != nullptr && PageControlOf(bar)->tabBar() == bar;
}

// The place of tab `index` among the tabs on show; −1 for a hidden tab.
int PlaceOnShow(const QTabBar* bar, int index) {
    if (index < 0 || index >= bar->count() || !bar->isTabVisible(index))
        return -1;
    int place = 0;
    for (int i = 0; i < index; ++i)
        place += bar->isTabVisible(i) ? 1 : 0;
    return place;
}

// The tab at `place` among the tabs on show; −1 when there is none.
int TabAtPlace(const QTabBar* bar, int place) {
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->isTabVisible(i) && place-- == 0)
            return i;
    }
    return -1;
}

// One tab, pressed as the operator presses it.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    TabAccessible(QTabBar* bar, int index) : bar_(bar), index_(index) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    bool isValid() const override { return bar_ != nullptr && PlaceOnShow(bar_, index_) >= 0; }
    QObject* object() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invisible = true;
            return state;
        }
        const bool current = bar_->currentIndex() == index_;
        state.disabled = !bar_->isEnabled() || !bar_->isTabEnabled(index_);
        state.invisible = !bar_->isVisible();
        state.focusable = true;
        state.focused = current && bar_->hasFocus();
        state.selectable = true;
        state.selected = current;
        state.checkable = true;
        state.checked = current;
        return state;
    }
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect tab = bar_->tabRect(index_);
        return {bar_->mapToGlobal(tab.topLeft()), tab.size()};
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(bar_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override {
        if (!isValid())
            return {};
        if (type == QAccessible::Name)
            return bar_->tabText(index_);
        if (type == QAccessible::Description) {
            const PageControl* pages = PageControlOf(bar_);
            return pages->widget(index_)->accessibleDescription();
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid() && bar_->isEnabled() && bar_->isTabEnabled(index_))
            bar_->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QPointer<QTabBar> bar_;
    int index_;
};

class TabBarAccessible : public QAccessibleWidget {
  public:
    explicit TabBarAccessible(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~TabBarAccessible() override {
        for (const auto& [index, id] : tabs_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return PlaceOnShow(Bar(), LastShown()) + 1; }
    QAccessibleInterface* child(int place) const override { return Tab(TabAtPlace(Bar(), place)); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [index, id] : tabs_) {
            if (QAccessible::accessibleInterface(id) == child)
                return PlaceOnShow(Bar(), index);
        }
        return -1;
    }
    QAccessibleInterface* focusChild() const override {
        return Bar()->hasFocus() ? Tab(Bar()->currentIndex()) : nullptr;
    }

    // The interface of tab `index`, made when first asked for; null for a hidden tab.
    QAccessibleInterface* Tab(int index) const {
        if (PlaceOnShow(Bar(), index) < 0)
            return nullptr;
        const auto known = tabs_.find(index);
        if (known != tabs_.end())
            return QAccessible::accessibleInterface(known->second);
        auto* tab = new TabAccessible(Bar(), index);
        tabs_[index] = QAccessible::registerAccessibleInterface(tab);
        return tab;
    }

  private:
    QTabBar* Bar() const { return static_cast<QTabBar*>(widget()); }
    int LastShown() const {
        for (int i = Bar()->count() - 1; i >= 0; --i) {
            if (Bar()->isTabVisible(i))
                return i;
        }
        return -1;
    }

    mutable std::map<int, QAccessible::Id> tabs_;
};

// The pages whose tabs are on show, in their order.
class PageStackAccessible : public QAccessibleWidget {
  public:
    explicit PageStackAccessible(QStackedWidget* stack)
        : QAccessibleWidget(stack, QAccessible::LayeredPane) {}

    int childCount() const override {
        const QTabBar* bar = Pages()->tabBar();
        int count = 0;
        for (int i = 0; i < bar->count(); ++i)
            count += bar->isTabVisible(i) ? 1 : 0;
        return count;
    }
    QAccessibleInterface* child(int place) const override {
        const int index = TabAtPlace(Pages()->tabBar(), place);
        return index < 0 ? nullptr : QAccessible::queryAccessibleInterface(Pages()->widget(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr)
            return -1;
        auto* page = qobject_cast<QWidget*>(child->object());
        return PlaceOnShow(Pages()->tabBar(), Pages()->indexOf(page));
    }

  private:
    PageControl* Pages() const { return PageControlOf(widget()); }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (IsPagesTabBar(object))
        return new TabBarAccessible(static_cast<QTabBar*>(object));
    auto* stack = qobject_cast<QStackedWidget*>(object);
    if (stack != nullptr && PageControlOf(stack) != nullptr)
        return new PageStackAccessible(stack);
    return nullptr;
}

QAccessible::UpdateHandler earlier_handler = nullptr;

// The tab bar's own events name a tab by its index among all tabs: renumbered here among the
// tabs on show, and one of a hidden tab is not passed on.
void RenumberTabEvents(QAccessibleEvent* event) {
    if (event->child() >= 0 && IsPagesTabBar(event->object())) {
        const int place = PlaceOnShow(static_cast<QTabBar*>(event->object()), event->child());
        if (place < 0)
            return;
        event->setChild(place);
    }
    // Passed on to whoever took the events before, else to the platform's screen reader bridge.
    const QAccessible::UpdateHandler ours = QAccessible::installUpdateHandler(earlier_handler);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(ours);
}

}  // namespace

void InstallPageControlAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        earlier_handler = QAccessible::installUpdateHandler(RenumberTabEvents);
        return true;
    }();
    (void)installed;
}

void TellTabShown(QTabBar* bar, int index, bool shown) {
    if (!QAccessible::isActive())
        return;
    auto* tabs = dynamic_cast<TabBarAccessible*>(QAccessible::queryAccessibleInterface(bar));
    if (tabs == nullptr)
        return;
    QAccessibleInterface* tab = tabs->Tab(index);
    if (tab == nullptr)
        return;
    QAccessibleEvent event(tab, shown ? QAccessible::ObjectCreated : QAccessible::ObjectDestroyed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace ui
