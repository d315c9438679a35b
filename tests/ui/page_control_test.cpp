// Page control: OnChange runs only for the operator's change of tab, never when code sets the
// active page or hides a tab (even the active one, where Qt moves the current tab itself);
// page indices stay fixed whatever tabs are hidden.
#include <QAccessible>
#include <QTabBar>
#include <QTest>
#include <QWidget>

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

TEST_F(PageControlTest, TabsAreAHundredPixelsWideAndADisabledControlTakesNoClick) {
    EXPECT_EQ(pages.tabBar()->tabRect(0).width(), ui::PageControl::kTabWidth);
    EXPECT_EQ(pages.tabBar()->tabRect(6).width(), ui::PageControl::kTabWidth);

    pages.SetEnabled(false);
    EXPECT_FALSE(pages.Enabled());
    ClickTab(1);
    EXPECT_EQ(pages.ActivePageIndex(), 0);
    EXPECT_TRUE(changes.isEmpty());
}

}  // namespace
