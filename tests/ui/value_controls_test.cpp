// The controls whose value code and operator both set: the handler runs once for each
// actual change, never for a value set again, and the operator's input is limited as the
// program expects (track bar range, edit box length).
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/combo_box.h"
#include "ui/edit_box.h"
#include "ui/handler.h"
#include "ui/radio_group.h"
#include "ui/spin_button.h"
#include "ui/track_bar.h"

namespace {

class ValueControls : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
};

TEST_F(ValueControls, TrackBarRunsOnChangeOncePerActualChangeAndClamps) {
    ui::TrackBar bar(&window, "Bar_bright", {8, 16, 150, 30}, 0, 8);
    int changes = 0;
    int seen = -1;
    bar.OnChange = [&] {
        ++changes;
        seen = bar.Position();
    };

    bar.SetPosition(3);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen, 3);  // the handler sees the new position
    bar.SetPosition(3);
    EXPECT_EQ(changes, 1);

    bar.SetPosition(200);  // a larger value shows as the maximum
    EXPECT_EQ(bar.Position(), 8);
    EXPECT_EQ(changes, 2);
    bar.SetPosition(9);  // still 8: no change
    EXPECT_EQ(changes, 2);
    bar.SetPosition(-5);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(changes, 3);
}

TEST_F(ValueControls, TrackBarRangeChangeThatMovesThePositionIsAChange) {
    ui::TrackBar bar(&window, "Bar_phase", {0, 0, 200, 30}, 0, 524);
    bar.SetPosition(300);
    int changes = 0;
    bar.OnChange = [&] { ++changes; };

    bar.SetMax(1000);  // position stays 300
    EXPECT_EQ(changes, 0);
    bar.SetMax(268);
    EXPECT_EQ(bar.Position(), 268);
    EXPECT_EQ(changes, 1);
}

TEST_F(ValueControls, TrackBarOperatorKeyRunsOnChange) {
    ui::TrackBar bar(&window, "Bar_zoom", {0, 0, 150, 30}, 0, 8);
    int changes = 0;
    bar.OnChange = [&] { ++changes; };
    QTest::keyClick(&bar, Qt::Key_Right);
    EXPECT_EQ(bar.Position(), 1);
    EXPECT_EQ(changes, 1);
    QTest::keyClick(&bar, Qt::Key_Left);
    QTest::keyClick(&bar, Qt::Key_Left);  // already at the minimum
    EXPECT_EQ(changes, 2);
}

TEST_F(ValueControls, CheckBoxRunsOnClickOnActualChangeByCodeOrOperator) {
    ui::CheckBox box(&window, "atw_chk", {0, 0, 120, 20}, "ATW");
    int clicks = 0;
    bool seen = false;
    box.OnClick = [&] {
        ++clicks;
        seen = box.Checked();
    };
    box.SetChecked(false);
    EXPECT_EQ(clicks, 0);
    box.SetChecked(true);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(seen);
    box.SetChecked(true);
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(clicks, 2);
    // The blank right of the caption is part of the control.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 2, box.height() / 2));
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(clicks, 3);
}

TEST_F(ValueControls, EditBoxRunsOnChangeForEachActualChangeTypedOrSet) {
    ui::EditBox edit(&window, "DspData", {0, 0, 60, 24}, "Data");
    QStringList seen;
    edit.OnChange = [&] { seen.append(edit.Text()); };

    edit.SetText("Data");
    EXPECT_TRUE(seen.isEmpty());
    edit.SetText("12");
    QTest::keyClicks(&edit, "AB");
    EXPECT_EQ(seen, (QStringList{"12", "12A", "12AB"}));
}

TEST_F(ValueControls, EditBoxMaxLengthLimitsTypingButNotTextSetByCode) {
    ui::EditBox edit(&window, "eepadr", {0, 0, 60, 24}, "");
    edit.SetMaxLength(4);
    int changes = 0;
    edit.OnChange = [&] { ++changes; };

    QTest::keyClicks(&edit, "12345");
    EXPECT_EQ(edit.Text(), "1234");
    EXPECT_EQ(changes, 4);

    edit.SetText("SendBuffer");  // a program text is kept whole
    EXPECT_EQ(edit.Text(), "SendBuffer");

    edit.SetMaxLength(0);
    edit.SetText("");
    QTest::keyClicks(&edit, "123456");
    EXPECT_EQ(edit.Text(), "123456");
}

TEST_F(ValueControls, EditBoxPasswordCharacterMasksTheTextOnly) {
    ui::EditBox edit(&window, "password", {296, 8, 33, 24}, "****");
    edit.SetPasswordChar(QLatin1Char('*'));
    edit.SelectAllAndFocus();
    QTest::keyClicks(&edit, "qzkw");  // the selected mask is replaced
    EXPECT_EQ(edit.Text(), "qzkw");
    EXPECT_EQ(edit.displayText(), "****");
}

TEST_F(ValueControls, ComboBoxStartsWithNothingSelectedAndRunsOnChangeForTheOperatorOnly) {
    ui::ComboBox list(&window, "DspAdr", {0, 0, 200, 24}, {"00 dummy", "01 DSP FRONT,Y-IN"});
    int changes = 0;
    list.OnChange = [&] { ++changes; };
    EXPECT_EQ(list.ItemIndex(), -1);

    list.SetItemIndex(1);
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(changes, 0);
    list.SetItemIndex(7);
    EXPECT_EQ(list.ItemIndex(), -1);

    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_EQ(list.Text(), "00 dummy");
    EXPECT_EQ(changes, 1);
}

// An exception from a handler the operator started ends at the reporter (the program shows
// it and goes on); one from a handler that code started goes back to that code.
// The page of a hidden tab is disabled: an accessibility action, which Qt carries out on a
// disabled slider or list all the same, must neither move it nor run its handler.
TEST_F(ValueControls, BarAndListOnADisabledPageKeepTheirValueAgainstAccessibility) {
    QWidget page(&window);
    ui::TrackBar bar(&page, "Bar_bright", {8, 16, 150, 30}, 0, 8);
    ui::ComboBox box(&page, "shutter", {8, 60, 120, 24}, {"OFF", "1/100", "1/250"});
    bar.SetPosition(2);
    box.SetItemIndex(1);
    int changes = 0;
    bar.OnChange = [&] { ++changes; };
    box.OnChange = [&] { ++changes; };
    page.show();
    page.setEnabled(false);

    QAccessible::queryAccessibleInterface(&bar)->valueInterface()->setCurrentValue(6);
    box.setCurrentIndex(2);  // what choosing an item of its list through accessibility does
    EXPECT_EQ(bar.Position(), 2);
    EXPECT_EQ(box.ItemIndex(), 1);
    EXPECT_EQ(changes, 0);

    page.setEnabled(true);
    QAccessible::queryAccessibleInterface(&bar)->valueInterface()->setCurrentValue(6);
    box.setCurrentIndex(2);
    EXPECT_EQ(bar.Position(), 6);
    EXPECT_EQ(box.ItemIndex(), 2);
    EXPECT_EQ(changes, 2);
}

// Accessibility presses and toggles reach widgets the operator cannot see: a control hidden
// by the layout, or every control of a page not on show. Each is refused and leaves the
// control as it was; the same press on the page on show runs the handler.
TEST_F(ValueControls, ControlsOutOfSightRefuseAccessibilityActions) {
    const auto press = [](QWidget* w) {
        QAccessible::queryAccessibleInterface(w)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
    };
    for (const bool page_on_show : {false, true}) {
        SCOPED_TRACE(page_on_show ? "hidden controls on the page on show" : "page not on show");
        QWidget page(&window);
        page.setGeometry(0, 0, 400, 300);
        page.setVisible(page_on_show);
        ui::Button button(&page, "pre_56", {8, 8, 80, 24}, "Preset");
        ui::CheckBox box(&page, "atw_chk", {8, 40, 80, 24}, "ATW", false);
        ui::RadioGroup group(&page, "wb_pre_sel", {8, 70, 120, 80}, "", {"3200K", "5600K"}, 0);
        ui::SpinButton spin(&page, "SpinButton1", {200, 8, 16, 24});
        int handled = 0;
        button.OnClick = box.OnClick = group.OnClick = [&] { ++handled; };
        spin.OnUpClick = [&] { ++handled; };
        if (page_on_show) {
            for (QWidget* w : std::initializer_list<QWidget*>{&button, &box, &group, &spin}) {
                w->setVisible(false);
            }
        }
        press(&button);
        press(&box);
        press(group.Button(1));
        press(spin.UpButton());
        QCoreApplication::processEvents();
        EXPECT_EQ(handled, 0);
        EXPECT_FALSE(box.Checked());
        EXPECT_EQ(group.ItemIndex(), 0);
    }
    QWidget page(&window);
    page.show();
    ui::CheckBox box(&page, "atw_chk", {8, 40, 80, 24}, "ATW", false);
    int handled = 0;
    box.OnClick = [&] { ++handled; };
    press(&box);
    EXPECT_TRUE(QTest::qWaitFor([&] { return handled == 1; }, 1000));
    EXPECT_TRUE(box.Checked());
}

TEST_F(ValueControls, HandlerExceptionsReachTheReporterOnlyFromTheEventLoop) {
    QStringList reported;
    ui::SetExceptionReporter([&](const QString& message) { reported.append(message); });
    ui::TrackBar bar(&window, "Bar_tint", {0, 0, 150, 30}, 0, 8);
    bar.OnChange = [] { throw std::runtime_error("port closed"); };

    EXPECT_THROW(bar.SetPosition(2), std::runtime_error);
    EXPECT_TRUE(reported.isEmpty());

    QTest::keyClick(&bar, Qt::Key_Right);
    EXPECT_EQ(reported, QStringList{"port closed"});
    EXPECT_EQ(bar.Position(), 3);
    ui::SetExceptionReporter(nullptr);
}

}  // namespace
