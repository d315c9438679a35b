// Radio group: item index −1 for none, an index past the last item selects the last, and
// OnClick runs once for each change to an item, whether the operator clicks or code sets it.
#include <QAccessible>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "ui/radio_group.h"

namespace {

class RadioGroupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        group.OnClick = [this] { clicks.append(group.ItemIndex()); };
    }

    QWidget window;
    ui::RadioGroup group{&window, "agc_sel", {0, 0, 89, 81}, "AGC", {"18dB", "12dB", "OFF"}};
    QList<int> clicks;
};

TEST_F(RadioGroupTest, CodeSetsTheIndexWithClampingAndClicksOnlyOnChange) {
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_EQ(group.Caption(), "AGC");

    group.SetItemIndex(1);
    group.SetItemIndex(1);
    EXPECT_TRUE(group.Button(1)->isChecked());

    group.SetItemIndex(7);  // past the last: the last
    EXPECT_EQ(group.ItemIndex(), 2);
    EXPECT_TRUE(group.Button(2)->isChecked());
    EXPECT_FALSE(group.Button(1)->isChecked());
    group.SetItemIndex(3);
    EXPECT_EQ(clicks, (QList<int>{1, 2}));
}

TEST_F(RadioGroupTest, ClearingToMinusOneUnchecksEveryButtonWithoutAClick) {
    group.SetItemIndex(0);
    clicks.clear();
    group.SetItemIndex(-1);
    EXPECT_EQ(group.ItemIndex(), -1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(group.Button(i)->isChecked()) << i;
    }
    EXPECT_TRUE(clicks.isEmpty());

    group.SetItemIndex(0);  // the buttons still behave as a group afterwards
    group.SetItemIndex(2);
    EXPECT_FALSE(group.Button(0)->isChecked());
    EXPECT_EQ(clicks, (QList<int>{0, 2}));
}

TEST_F(RadioGroupTest, OperatorClickOnAButtonClicksOnceAndAgainOnTheSameItemNotAtAll) {
    group.SetItemIndex(0);
    clicks.clear();
    QRadioButton* button = group.Button(2);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    EXPECT_EQ(group.ItemIndex(), 2);
    EXPECT_EQ(clicks, QList<int>{2});
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    EXPECT_EQ(clicks, QList<int>{2});

    // The blank right of an item's text is part of the item.
    QRadioButton* first = group.Button(0);
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() - 2, first->height() / 2));
    EXPECT_EQ(clicks, (QList<int>{2, 0}));
}

TEST_F(RadioGroupTest, ButtonsCarryTheirNamesForAutomation) {
    for (int i = 0; i < 3; ++i) {
        QRadioButton* button = group.findChild<QRadioButton*>(QStringLiteral("agc_sel.%1").arg(i));
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->accessibleDescription(), QStringLiteral("agc_sel.%1").arg(i));
        EXPECT_EQ(button->accessibleName(), group.Items()[i]);
        EXPECT_TRUE(button->isVisible());
    }
    EXPECT_EQ(group.accessibleDescription(), "agc_sel");

    // Automation presses a button through its accessibility action: an operator's click.
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(group.Button(1));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->actionInterface(), nullptr);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return group.ItemIndex() == 1; }));  // an animated click
    EXPECT_EQ(clicks, QList<int>{1});
}

TEST_F(RadioGroupTest, NewItemsReplaceTheButtonsAndClearTheIndex) {
    group.SetItemIndex(2);
    group.SetItems({"OFF", "ON"});
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_EQ(group.findChildren<QRadioButton*>().size(), 2);
    EXPECT_EQ(group.Button(1)->objectName(), "agc_sel.1");
    group.SetItemIndex(5);
    EXPECT_EQ(group.ItemIndex(), 1);
}

}  // namespace
