// Page control: OnChange runs only for the operator's change of tab, never when code sets the
// active page or hides a tab (even the active one, where Qt moves the current tab itself);
// page indices stay fixed whatever tabs are hidden; a hidden tab is out of the operator's reach.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "ui/page_control.h"

namespace {

class PageControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* names[] = {"TabSheet1", "TabSheet2", "TabSheet5", "TabSheet6",
                               "TabSheet7", "Tab_menu1", "Tab_menu2"};
        const char* captions[] = {"Data Write",  "Adjust", "Debug", "CCD Defect",
                                  "RAM Display", "Menu1",  "Menu2"};
        for (int i = 0; i < 7; ++i) {
            pages.AddPage(names[i], captions[i]);
        }
        pages.OnChange = [this] { changes.append(pages.ActivePageIndex()); };
        window.resize(643, 479);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void ClickTab(int index) {
        QTabBar* bar = pages.tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

    QWidget window;
    ui::PageControl pages{&window, "PageControl1", {4, 49, 631, 408}};
    QList<int> changes;
};

TEST_F(PageControlTest, OperatorClickOnATabRunsOnChangeAfterTheSwitch) {
    ClickTab(3);
    EXPECT_EQ(pages.ActivePageIndex(), 3);
    EXPECT_EQ(changes, QList<int>{3});
    ClickTab(3);  // the tab already shown
    EXPECT_EQ(changes, QList<int>{3});
}

TEST_F(PageControlTest, KeyboardAndAccessibilityChangesAreTheOperators) {
    pages.tabBar()->setFocus();
    QTest::keyClick(pages.tabBar(), Qt::Key_Right);
    EXPECT_EQ(changes, QList<int>{1});

    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(pages.tabBar());
    ASSERT_NE(bar, nullptr);
    QAccessibleInterface* tab = bar->child(5);
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(tab->actionInterface(), nullptr);
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(changes, (QList<int>{1, 5}));
}

// Every way an operator has of moving between tabs, tried from each shown tab with the tabs of
// each operating mode hidden: none brings a hidden tab to the front or runs OnChange for it,
// and a tab shown again later is reachable like the others.
TEST_F(PageControlTest, HiddenTabsAreOutOfReachOfKeysWheelAndAccessibility) {
    // A control with the focus, moved onto whichever page is shown, for Ctrl+Tab.
    QWidget* control = new QWidget(pages.Page(0));
    control->setFocusPolicy(Qt::StrongFocus);
    const auto on_page = [&](int index) {
        control->setParent(pages.Page(index));
        control->show();
        control->setFocus();
    };
    const auto key_on_control = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return [&, key, modifiers] {
            on_page(pages.ActivePageIndex());
            QTest::keyClick(control, key, modifiers);
        };
    };
    const auto key_on_bar = [&](Qt::Key key) {
        return [&, key] {
            pages.tabBar()->setFocus();
            QTest::keyClick(pages.tabBar(), key);
        };
    };
    const auto wheel = [&](int delta) {
        return [&, delta] {
            QTabBar* bar = pages.tabBar();
            const QPointF at = bar->tabRect(pages.ActivePageIndex()).center();
            QWheelEvent event(at, bar->mapToGlobal(at), {}, {0, delta}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar, &event);
        };
    };
    const std::vector<std::function<void()>> moves = {
        key_on_control(Qt::Key_Tab, Qt::ControlModifier),
        key_on_control(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier),
        key_on_control(Qt::Key_PageDown, Qt::ControlModifier),
        key_on_control(Qt::Key_PageUp, Qt::ControlModifier),
        key_on_bar(Qt::Key_Right),
        key_on_bar(Qt::Key_Left),
        key_on_bar(Qt::Key_Home),
        key_on_bar(Qt::Key_End),
        wheel(-120),
        wheel(120),
    };
    const std::vector<std::vector<int>> shown_by_mode = {
        {5, 6}, {0, 1}, {0, 1, 2, 3, 5, 6}, {0, 1, 2, 3, 4, 5, 6}};
    for (const auto& shown : shown_by_mode) {
        const auto is_shown = [&](int i) { return std::count(shown.begin(), shown.end(), i) > 0; };
        for (int i = 0; i < 7; ++i) {
            pages.SetTabVisible(i, is_shown(i));
        }
        for (int start : shown) {
            for (std::size_t m = 0; m < moves.size(); ++m) {
                pages.SetActivePageIndex(start);
                changes.clear();
                for (int step = 0; step < 8; ++step) {
                    moves[m]();
                    ASSERT_TRUE(is_shown(pages.ActivePageIndex()))
                        << "move " << m << " from " << start << " reached "
                        << pages.ActivePageIndex();
                }
                for (int change : changes) {
                    EXPECT_TRUE(is_shown(change)) << "move " << m << " ran OnChange for " << change;
                }
            }
        }
        // The accessibility tree lists the shown tabs only; pressing each brings its own.
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(pages.tabBar());
        ASSERT_NE(bar, nullptr);
        pages.SetActivePageIndex(shown.front());
        changes.clear();
        for (int i = 0; i < bar->childCount(); ++i) {
            QAccessibleInterface* tab = bar->child(i);
            if (tab != nullptr && tab->actionInterface() != nullptr) {
                tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            }
            ASSERT_TRUE(is_shown(pages.ActivePageIndex())) << "accessible press on " << i;
            EXPECT_EQ(pages.tabText(pages.ActivePageIndex()), tab->text(QAccessible::Name));
            EXPECT_TRUE(tab->state().selected);
        }
        EXPECT_EQ(bar->childCount(), static_cast<int>(shown.size()));
        for (int change : changes) {
            EXPECT_TRUE(is_shown(change)) << "accessible press ran OnChange for " << change;
        }
    }

    // Application layout, then Debug and CCD Defect shown as the service code does: Ctrl+Tab
    // walks the shown tabs in order.
    for (int i = 0; i < 7; ++i) {
        pages.SetTabVisible(i, i <= 1);
    }
    pages.SetActivePageIndex(0);
    pages.SetTabVisible(2, true);
    pages.SetTabVisible(3, true);
    changes.clear();
    for (int step = 0; step < 4; ++step) {
        key_on_control(Qt::Key_Tab, Qt::ControlModifier)();
    }
    EXPECT_EQ(changes, (QList<int>{1, 2, 3, 0}));

    // Debug layout: the arrows on the bar step over the hidden RAM Display.
    for (int i = 0; i < 7; ++i) {
        pages.SetTabVisible(i, i != 4);
    }
    pages.SetActivePageIndex(3);
    changes.clear();
    key_on_bar(Qt::Key_Right)();
    key_on_bar(Qt::Key_Left)();
    EXPECT_EQ(changes, (QList<int>{5, 3}));
}

TEST_F(PageControlTest, CodeNeverRunsOnChangeEvenWhenHidingTheActiveTab) {
    pages.SetActivePageIndex(2);
    EXPECT_EQ(pages.ActivePageIndex(), 2);
    pages.SetTabVisible(2, false);  // Qt moves the current tab away by itself
    EXPECT_FALSE(pages.TabVisible(2));
    for (int i : {0, 1, 3, 4}) {
        pages.SetTabVisible(i, false);
    }
    pages.SetActivePageIndex(5);
    pages.SetTabVisible(2, true);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(pages.ActivePageIndex(), 5);
}

TEST_F(PageControlTest, IndicesStayFixedWhenTabsAreHidden) {
    for (int i : {0, 1, 2, 3, 4}) {
        pages.SetTabVisible(i, false);
    }
    pages.SetActivePageIndex(5);
    EXPECT_EQ(pages.currentWidget(), pages.Page(5));
    EXPECT_EQ(pages.Page(6)->objectName(), "Tab_menu2");
    EXPECT_EQ(pages.Page(6)->accessibleDescription(), "Tab_menu2");
    EXPECT_EQ(pages.tabText(6), "Menu2");

    ClickTab(6);
    EXPECT_EQ(changes, QList<int>{6});
    EXPECT_EQ(pages.currentWidget(), pages.Page(6));
    EXPECT_FALSE(pages.TabVisible(4));
    EXPECT_TRUE(pages.TabVisible(6));
}

// Seven tabs of 100 pixels do not fit the control: they share its width instead.
TEST_F(PageControlTest, TabsAreAHundredPixelsWideWhileTheyFitAndADisabledControlTakesNoClick) {
    QTabBar* bar = pages.tabBar();
    EXPECT_LE(bar->tabRect(6).right(), bar->width());
    EXPECT_LE(bar->width(), pages.width());
    for (int i = 2; i < 7; ++i)
        pages.SetTabVisible(i, false);
    EXPECT_EQ(bar->tabRect(0).width(), ui::PageControl::kTabWidth);
    EXPECT_EQ(bar->tabRect(1).width(), ui::PageControl::kTabWidth);

    pages.SetEnabled(false);
    EXPECT_FALSE(pages.Enabled());
    ClickTab(1);
    EXPECT_EQ(pages.ActivePageIndex(), 0);
    EXPECT_TRUE(changes.isEmpty());
}

// Disabled while a command is in flight: the page's control that had the keyboard focus gets
// it back afterwards, unless the operator has put the focus elsewhere meanwhile.
TEST_F(PageControlTest, TheFocusComesBackToThePageAfterADisabledSpell) {
    auto* edit = new QLineEdit(pages.Page(0));
    edit->show();
    QLineEdit outside(&window);
    outside.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    edit->setFocus();
    pages.SetEnabled(false);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    pages.SetEnabled(true);
    EXPECT_EQ(QApplication::focusWidget(), edit);

    pages.SetEnabled(false);
    outside.setFocus();
    pages.SetEnabled(true);
    EXPECT_EQ(QApplication::focusWidget(), &outside);
}

}  // namespace
