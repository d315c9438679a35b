// The Adjust and CCD Defect pages in the real window against the virtual camera: what the
// operator sees after entering each page, and what clicks and typing put on the line and
// leave in the camera.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "pages/adjust.h"
#include "pages/ccd_defect.h"
#include "tests/app/camera_fixture.h"
#include "transactions/sequencer.h"
#include "ui/edit_box.h"
#include "ui/label.h"
#include "ui/page_control.h"
#include "ui/spin_button.h"

namespace {

using testsupport::CameraWindowFixture;

QString ByteTextOf(int byte) {
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}
int HexValueOf(const QString& text) {
    return text.toInt(nullptr, 16);
}
using testsupport::P;

class WindowAdjustTest : public ::testing::Test, public CameraWindowFixture {
  protected:
    pages::AdjustPage& Adjust() { return window->Adjust(); }
    pages::CcdDefectPage& Defect() { return window->CcdDefect(); }

    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // Waits until the tool is idle again with n commands received since the last clear.
    bool Answered(std::size_t n) {
        return QTest::qWaitFor([&] { return Idle() && Commands().size() >= n; }, 5000) &&
               Commands().size() == n;
    }
    template <typename F>
    auto Get(F f) {
        return camera->Access([&](sim::Camera& c) { return f(c.state()); });
    }
};

TEST_F(WindowAdjustTest, AdjustPageReadsOnEntryAndWritesWhatTheOperatorChanges) {
    StartCamera();
    Camera([](sim::Camera& c) {
        c.state().pwm_ref = 0x7C;
        c.state().menu2.wb_mode = 0;
        c.state().ext_sync_no_use = 0;
        c.state().dsp_eeprom[0x0086] = 0x1E55;
    });
    Connect(1);
    EXPECT_EQ(window->ActivePage(), trans::kPageDataWrite);
    EXPECT_TRUE(Commands().empty()) << "Data Write reads nothing";

    ClickTab(trans::kPageAdjust);
    ASSERT_TRUE(Answered(3)) << Diagnosis();
    EXPECT_EQ(Commands()[0], P({0x31, 0x37, 0x01}));
    EXPECT_EQ(Commands()[1], P({0x31, 0x23, 0x00}));
    EXPECT_EQ(Commands()[2], P({0x31, 0x3B, 0x01}));
    EXPECT_EQ(Adjust().pwm_ref->Text(), QStringLiteral("7C"));
    EXPECT_TRUE(Adjust().atw_chk->Checked());
    EXPECT_TRUE(Adjust().pre_32->Enabled());
    EXPECT_EQ(Adjust().sync_disp_sel->ItemIndex(), 0);

    camera->ClearRecords();
    QTest::mouseClick(Adjust().pwmspin->UpButton(), Qt::LeftButton);
    ASSERT_TRUE(Answered(1)) << Diagnosis();
    EXPECT_EQ(Commands()[0], P({0x21, 0x37, 0x01, 0x7E, 0x01}));
    EXPECT_EQ(Get([](sim::CameraState& s) { return s.pwm_ref; }), 0x7E);

    // Clearing ATW selects Manual in the camera, and the preset button follows.
    camera->ClearRecords();
    Click(Adjust().atw_chk);
    ASSERT_TRUE(Answered(1)) << Diagnosis();
    EXPECT_EQ(Commands()[0], P({0x21, 0x23, 0x00, 0x02}));
    EXPECT_EQ(Get([](sim::CameraState& s) { return s.menu2.wb_mode; }), 2);
    EXPECT_FALSE(Adjust().pre_32->Enabled());

    // EXT SYNC "No use": the cell goes back with bit 1 of its high byte cleared.
    camera->ClearRecords();
    ClickItem(Adjust().sync_disp_sel, 1);
    ASSERT_TRUE(Answered(3)) << Diagnosis();
    EXPECT_EQ(Commands()[0], P({0x31, 0x0C, 0x00, 0x86}));
    EXPECT_EQ(Commands()[1], P({0x21, 0x0C, 0x00, 0x86, 0x1C, 0x55}));
    EXPECT_EQ(Commands()[2], P({0x21, 0x3B, 0x01, 0x01}));
    EXPECT_EQ(Get([](sim::CameraState& s) { return s.dsp_eeprom[0x0086]; }), 0x1C55);
    EXPECT_EQ(Get([](sim::CameraState& s) { return s.ext_sync_no_use; }), 1);
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(WindowAdjustTest, ExtSyncChainStopsWhenTheCameraRefusesTheCellWrite) {
    StartCamera();
    Connect(2);
    ClickTab(trans::kPageAdjust);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle() && Commands().size() == 3; }, 5000));
    camera->ClearRecords();
    Camera([](sim::Camera& c) { c.faults().status.push_back({{0x21, 0x0C}, 0xE0, 1}); });

    ClickItem(Adjust().sync_disp_sel, 1);
    QTRY_COMPARE(CountBoxes(" Error ", "ERR"), 1);
    ASSERT_TRUE(Answered(2)) << Diagnosis();
    EXPECT_EQ(Get([](sim::CameraState& s) { return s.ext_sync_no_use; }), 0);
    EXPECT_EQ(window->Trans().TransMode, 1);
}

TEST_F(WindowAdjustTest, SaveShowsDataWriteWithoutACommand) {
    StartCamera();
    Connect(1);
    ClickTab(trans::kPageAdjust);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle() && Commands().size() == 3; }, 5000));
    camera->ClearRecords();
    QTest::mouseClick(Adjust().adj_save, Qt::LeftButton);
    EXPECT_EQ(window->ActivePage(), trans::kPageDataWrite);
    EXPECT_TRUE(Idle());

    // Back to Adjust: its reads are the first frames the camera gets after Save.
    ClickTab(trans::kPageAdjust);
    ASSERT_TRUE(Answered(3)) << Diagnosis();
    EXPECT_EQ(Commands()[0], P({0x31, 0x37, 0x01}));
}

TEST_F(WindowAdjustTest, CcdDefectAfterTheServiceCodeReadsMovesAndSaves) {
    StartCamera();
    Camera([](sim::Camera& c) {
        c.state().defect_record = {0x0100, 0x0080, 0x0033, 0x0200, 0x0300, 0x0044};
    });
    Connect(1);
    ASSERT_FALSE(window->PageControl1().TabVisible(trans::kPageCcdDefect));
    auto* label = window->findChild<ui::Label*>("Label8");
    auto* password = window->findChild<ui::EditBox*>("password");
    QTest::mouseDClick(label, Qt::LeftButton);
    QTest::keyClicks(password, "qzkw");
    ASSERT_TRUE(window->PageControl1().TabVisible(trans::kPageCcdDefect));

    ClickTab(trans::kPageCcdDefect);
    ASSERT_EQ(window->ActivePage(), trans::kPageCcdDefect);
    EXPECT_TRUE(Idle());
    QTest::mouseClick(Defect().kizu_read, Qt::LeftButton);
    ASSERT_TRUE(Answered(1)) << Diagnosis();
    EXPECT_EQ(Commands()[0], P({0x31, 0x36, 0x0C}));
    EXPECT_EQ(Defect().read_x_odd->Text(), QStringLiteral("0100"));
    EXPECT_EQ(Defect().read_y_odd->Text(), QStringLiteral("0080"));
    EXPECT_EQ(Defect().kizu_peek_odd->Text(), QStringLiteral("0033"));
    EXPECT_EQ(Defect().read_x_evn->Text(), QStringLiteral("0200"));
    EXPECT_EQ(Defect().read_y_evn->Text(), QStringLiteral("0300"));
    EXPECT_EQ(Defect().kizu_peek_evn->Text(), QStringLiteral("0044"));

    camera->ClearRecords();
    QTest::mouseClick(Defect().xy_set, Qt::LeftButton);
    ASSERT_TRUE(Answered(1)) << Diagnosis();
    ClickItem(Defect().cur_step, 3);  // 10
    QTest::mouseClick(Defect().kizu_down, Qt::LeftButton);
    ASSERT_TRUE(Answered(2)) << Diagnosis();
    QTest::mouseClick(Defect().kizu_save, Qt::LeftButton);
    ASSERT_TRUE(Answered(3)) << Diagnosis();
    EXPECT_EQ(Commands()[0], P({0x21, 0x36, 0x01, 0x02, 0x01, 0x00, 0x00, 0x80}));
    EXPECT_EQ(Commands()[1], P({0x21, 0x36, 0x01, 0x02, 0x01, 0x00, 0x00, 0x8A}));
    EXPECT_EQ(Commands()[2], P({0x21, 0x36, 0x02}));
    EXPECT_EQ(Defect().kizu_ay->Text(), QStringLiteral("008A"));
    EXPECT_EQ(Get([](sim::CameraState& s) { return s.defect_record[1]; }), 0x008A);
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

// In Adjust mode the CCD Defect page is out of reach until the service code has been given:
// pressing its buttons or setting its edits through accessibility, as UI automation does, puts
// nothing on the line.
// (A press clicks after a short animation: the first command the camera gets after the code
// is the Read pressed last, unless one of the presses before it got through.)
TEST_F(WindowAdjustTest, CcdDefectControlsAreOutOfReachOfAccessibilityUntilTheServiceCode) {
    StartCamera();
    Connect(1);
    const auto press = [](QWidget* control) {
        QAccessibleActionInterface* actions =
            QAccessible::queryAccessibleInterface(control)->actionInterface();
        ASSERT_NE(actions, nullptr);
        actions->doAction(QAccessibleActionInterface::pressAction());
    };
    for (QWidget* control : std::initializer_list<QWidget*>{Defect().kizu_save, Defect().kizu_down,
                                                            Defect().kf_fix, Defect().kizu_read})
        press(control);
    const auto set_text = [](ui::EditBox* box, const QString& text) {
        QAccessible::queryAccessibleInterface(box)->setText(QAccessible::Value, text);
    };
    set_text(Defect().kizu_ax, QStringLiteral("0123"));
    EXPECT_EQ(Defect().kizu_ax->Text(), QStringLiteral("0000"));

    QTest::mouseDClick(window->findChild<ui::Label*>("Label8"), Qt::LeftButton);
    QTest::keyClicks(window->findChild<ui::EditBox*>("password"), "qzkw");
    ASSERT_TRUE(window->PageControl1().TabVisible(trans::kPageCcdDefect));
    ClickTab(trans::kPageCcdDefect);
    press(Defect().kizu_read);
    ASSERT_TRUE(Answered(1)) << Diagnosis();
    EXPECT_EQ(Commands()[0], P({0x31, 0x36, 0x0C}));
    EXPECT_FALSE(Defect().kf_fix->Checked());
    // The read-out shows what the camera reported; only that reaches the cursor.
    set_text(Defect().read_x_odd, QStringLiteral("0123"));
    EXPECT_EQ(Defect().read_x_odd->Text(), QStringLiteral("0000"));
}

TEST_F(WindowAdjustTest, CcdDefectInDebugModeTypedPositionAndKfFix) {
    StartCamera();
    Connect(2);
    ClickTab(trans::kPageCcdDefect);
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(Commands().empty()) << "the page reads nothing on entry";

    Defect().kizu_ax->setFocus();
    Defect().kizu_ax->selectAll();
    QTest::keyClicks(Defect().kizu_ax, "01F0");
    ASSERT_TRUE(Answered(1)) << Diagnosis();
    EXPECT_EQ(Commands()[0], P({0x21, 0x36, 0x01, 0x02, 0x01, 0xF0, 0x00, 0x00}));
    EXPECT_EQ(Get([](sim::CameraState& s) { return s.defect.cursor_x; }), 0x01F0);

    Click(Defect().kf_fix);
    ASSERT_TRUE(Answered(2)) << Diagnosis();
    EXPECT_EQ(Commands()[1], P({0x21, 0x36, 0x10, 0x01}));
    EXPECT_EQ(Get([](sim::CameraState& s) { return s.defect.kf_fix; }), 1);
}

// An operator correcting the cursor position from the keyboard types on after each send: the
// edit keeps the keyboard focus through the time the tabs are disabled, so the second
// correction reaches it too, and arrow keys go on moving through a radio group.
TEST_F(WindowAdjustTest, KeyboardFocusStaysWhereTheOperatorWasThroughEachCommand) {
    StartCamera();
    Connect(2);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ClickTab(trans::kPageCcdDefect);
    const auto type = [](Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "the keyboard focus is nowhere";
        QTest::keyClick(focus, key);
    };

    Defect().kizu_ax->setFocus();
    type(Qt::Key_End);
    for (Qt::Key digit : {Qt::Key_5, Qt::Key_6}) {
        type(Qt::Key_Backspace);
        type(digit);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Idle() && !Commands().empty(); }, 5000));
        camera->ClearRecords();
    }
    EXPECT_EQ(Defect().kizu_ax->Text(), QStringLiteral("0006"));
    EXPECT_EQ(Get([](sim::CameraState& s) { return s.defect.cursor_x; }), 0x0006);

    Defect().kizu_sel->Button(0)->setFocus(Qt::MouseFocusReason);
    type(Qt::Key_Space);
    ASSERT_TRUE(Answered(1)) << Diagnosis();
    type(Qt::Key_Down);
    ASSERT_TRUE(Answered(2)) << Diagnosis();
    EXPECT_EQ(Commands()[0], P({0x21, 0x36, 0x01, 0x00}));
    EXPECT_EQ(Commands()[1], P({0x21, 0x36, 0x01, 0x01}));
}

// Arrow keys through a three-item group, both ways: each arrow checks the next item and sends
// its value once, and the focus stays on the checked item through the command, so the next
// arrow moves on from there and Space on the focused item sends nothing again.
TEST_F(WindowAdjustTest, ArrowKeysThroughARadioGroupMoveTheFocusWithTheCheckedItem) {
    StartCamera();
    Connect(2);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ClickTab(trans::kPageCcdDefect);
    ui::RadioGroup* agc = Defect().kizu_agc_sel;
    ClickItem(agc, 0);
    ASSERT_TRUE(Answered(1)) << Diagnosis();

    std::size_t sent = 1;
    const struct {
        Qt::Key key;
        int item;
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1},
                 {Qt::Key_Up, 0},   {Qt::Key_Down, 1}, {Qt::Key_Space, 1}};
    for (const auto& step : steps) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "the keyboard focus is nowhere before item " << step.item;
        QTest::keyClick(focus, step.key);
        if (step.key != Qt::Key_Space)
            ++sent;
        ASSERT_TRUE(Answered(sent)) << Diagnosis();
        EXPECT_EQ(Commands().back(), P({0x21, 0x22, static_cast<std::uint8_t>(step.item)}));
        EXPECT_EQ(agc->ItemIndex(), step.item);
        EXPECT_EQ(QApplication::focusWidget(), agc->Button(step.item))
            << "the focus is not on the checked item " << step.item;
    }
    EXPECT_EQ(Get([](sim::CameraState& s) { return s.menu2.agc; }), 1);
}

// The DC-lens offset from the keyboard: Up and Down in its box step it as the spin's arrows do,
// each step one write of the new offset.
TEST_F(WindowAdjustTest, UpAndDownInTheOffsetBoxStepItAsItsArrowsDo) {
    StartCamera();
    Camera([](sim::Camera& c) { c.state().pwm_ref = 0x7C; });
    Connect(1);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ClickTab(trans::kPageAdjust);
    ASSERT_TRUE(Answered(3)) << Diagnosis();
    camera->ClearRecords();

    Adjust().pwm_ref->setFocus();
    const struct {
        Qt::Key key;
        std::uint8_t offset;
    } steps[] = {{Qt::Key_Up, 0x7E}, {Qt::Key_Up, 0x80}, {Qt::Key_Down, 0x7E}};
    std::size_t sent = 0;
    for (const auto& step : steps) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_EQ(focus, Adjust().pwm_ref) << "the keyboard focus left the box";
        QTest::keyClick(focus, step.key);
        ASSERT_TRUE(Answered(++sent)) << Diagnosis();
        EXPECT_EQ(Commands().back(), P({0x21, 0x37, 0x01, step.offset, 0x01}));
    }
    EXPECT_EQ(Adjust().pwm_ref->Text(), QStringLiteral("7E"));
    EXPECT_EQ(Get([](sim::CameraState& s) { return s.pwm_ref; }), 0x7E);
}

// A held arrow, key or mouse, on a camera slower than the arrows repeat: every step waits for
// the reply to the one before, so each step is written once and in order (none refused as
// "Busy"), and the box never runs ahead of the camera. Letting go stops the steps.
TEST_F(WindowAdjustTest, HeldArrowsStepAtThePaceTheCameraAnswers) {
    StartCamera();
    Camera([](sim::Camera& c) {
        c.state().pwm_ref = 0x60;
        c.faults().delay = std::chrono::milliseconds(2 * ui::SpinButton::kRepeatInterval);
    });
    app::Intervals intervals = testsupport::UnhurriedIntervals();
    intervals.reply_timer = 500;  // no resend while the camera takes its time
    Connect(1, intervals);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ClickTab(trans::kPageAdjust);
    ASSERT_TRUE(Answered(3)) << Diagnosis();
    camera->ClearRecords();
    const auto steps_in_order = [&](std::uint8_t from) {
        const auto commands = Commands();
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const auto offset = static_cast<std::uint8_t>(from + 2 * (i + 1));
            if (commands[i] != P({0x21, 0x37, 0x01, offset, 0x01}))
                return ::testing::AssertionFailure() << "step " << i << " is not " << int(offset);
        }
        return ::testing::AssertionSuccess();
    };
    const auto box_shows_the_camera = [&] {
        return Adjust().pwm_ref->Text() ==
               ByteTextOf(Get([](sim::CameraState& s) { return s.pwm_ref; }));
    };

    // The key: the keyboard repeats a held key far faster than the camera answers.
    Adjust().pwm_ref->setFocus();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
            QWidget* focus = QApplication::focusWidget();
            QApplication::sendEvent(focus != nullptr ? focus : window.get(), &repeat);
            return Commands().size() >= 4;
        },
        10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 5000)) << Diagnosis();
    EXPECT_TRUE(steps_in_order(0x60));
    EXPECT_TRUE(box_shows_the_camera()) << Adjust().pwm_ref->Text().toStdString();

    // The mouse.
    camera->ClearRecords();
    const auto from = static_cast<std::uint8_t>(HexValueOf(Adjust().pwm_ref->Text()));
    QToolButton* up = Adjust().pwmspin->UpButton();
    QTest::mousePress(up, Qt::LeftButton);
    ASSERT_TRUE(WaitForCommands(3, 10000)) << Diagnosis();
    QTest::mouseRelease(up, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 5000)) << Diagnosis();
    const std::size_t held = Commands().size();
    EXPECT_TRUE(steps_in_order(from));
    EXPECT_TRUE(box_shows_the_camera()) << Adjust().pwm_ref->Text().toStdString();
    EXPECT_FALSE(
        QTest::qWaitFor([&] { return Commands().size() > held; }, 4 * ui::SpinButton::kRepeatDelay))
        << "the arrow went on stepping after it was let go";
}

}  // namespace
