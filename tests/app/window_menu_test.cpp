// The Application-mode pages in the real window against the virtual camera: what the operator
// sees after each read, the bytes each control puts on the line, Preset, Exit and AWC.
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include "pages/menu1.h"
#include "pages/menu2.h"
#include "tests/app/camera_fixture.h"
#include "transactions/sequencer.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/page_control.h"
#include "ui/radio_group.h"
#include "ui/status_bar.h"
#include "ui/track_bar.h"

namespace {

using testsupport::CameraWindowFixture;
using testsupport::P;

// Both Application-mode pages are reached through the window, so each test sees the same widgets
// the window's decoders fill.
class WindowMenuTest : public ::testing::Test, public CameraWindowFixture {
  protected:
    pages::Menu1Page& Menu1() { return window->Menu1(); }
    pages::Menu2Page& Menu2() { return window->Menu2(); }

    // Connected in Application mode with the Menu2 page read.
    void OnMenu2() {
        // Connecting in mode 0 reads Menu1, the active page, before any tab is clicked.
        Connect(0);
        // Clearing here means the count of three below holds only the Menu2 reads.
        camera->ClearRecords();
        ClickTab(trans::kPageMenu2);
        // An ASSERT failing inside this helper ends only the helper, not the calling test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Idle() && Commands().size() == 3; }, 5000));
        // A second clear leaves the caller's Commands()[0] as its own first command.
        camera->ClearRecords();
    }
};

TEST_F(WindowMenuTest, Menu1ShowsTheCameraAndFollowsTheOperator) {
    StartCamera();
    // The four values fill brightness, colour, tint and sharpness in that order, as the
    // expectations below show.
    Camera([](sim::Camera& c) { c.state().menu1 = {3, 5, 2, 7}; });
    Connect(0);
    EXPECT_EQ(Menu1().Bar_bright->Position(), 3);
    EXPECT_EQ(Menu1().Bar_color->Position(), 5);
    EXPECT_EQ(Menu1().Bar_tint->Position(), 2);
    EXPECT_EQ(Menu1().Bar_sharp->Position(), 7);
    // Only the page read is on record: positions set by the decoder put no command on the line.
    EXPECT_EQ(Commands().size(), 1U);  // the decoder's changes sent nothing

    camera->ClearRecords();
    // The bar needs focus or the key click goes elsewhere.
    Menu1().Bar_tint->setFocus(Qt::MouseFocusReason);
    // One step right takes the tint from 2 to 3, so the write is 0x21, the tint's 0x12 and the
    // value 3.
    QTest::keyClick(Menu1().Bar_tint, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle() && Commands().size() == 1; }, 5000));
    EXPECT_EQ(Commands()[0], P({0x21, 0x12, 0x03}));
    // The value is read back from the simulated camera to show it took the write.
    const auto tint = camera->Access([](const sim::Camera& c) { return c.state().menu1.tint; });
    EXPECT_EQ(tint, 3);
}

TEST_F(WindowMenuTest, ChangeWhileACommandIsInFlightIsNotSent) {
    StartCamera();
    Connect(0);
    // A 150 ms delay keeps the brightness command unanswered while the second change is made.
    Camera([](sim::Camera& c) { c.faults().delay = std::chrono::milliseconds(150); });
    camera->ClearRecords();
    Menu1().Bar_bright->SetPosition(8);
    Menu1().Bar_sharp->SetPosition(1);  // while the first is in flight
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 5000));
    // The sharpness change was dropped, not queued to follow.
    ASSERT_EQ(Commands().size(), 1U);
    EXPECT_EQ(Commands()[0], P({0x21, 0x10, 0x08}));
    EXPECT_EQ(Menu1().Bar_sharp->Position(), 1);  // the operator's value stays on show
}

TEST_F(WindowMenuTest, Menu1PresetIsFollowedByExactlyOneRead) {
    StartCamera();
    Camera([](sim::Camera& c) {
        c.state().menu1 = {1, 1, 1, 1};
        // Preset values distinct from the current ones show that the bars come from the read after
        // the preset.
        c.state().menu1_preset = {6, 5, 4, 3};
    });
    Connect(0);
    camera->ClearRecords();
    QTest::mouseClick(Menu1().menu1_preset, Qt::LeftButton);
    // Waiting for at least two and then asserting exactly two lets a stray third read fail the
    // test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle() && Commands().size() >= 2; }, 5000));
    ASSERT_EQ(Commands().size(), 2U);
    EXPECT_EQ(Commands()[0], P({0x21, 0x15, 0x01, 0x00}));
    EXPECT_EQ(Commands()[1], P({0x31, 0x15, 0x02}));
    EXPECT_EQ(Menu1().Bar_bright->Position(), 6);
    EXPECT_EQ(Menu1().Bar_sharp->Position(), 3);
}

TEST_F(WindowMenuTest, ExitClosesOnlyWhenTheCameraConfirms) {
    StartCamera();
    Connect(0);
    // The first command starting 0x21 0x39 is answered with status 0xE0; the second click below is
    // confirmed.
    Camera([](sim::Camera& c) { c.faults().status.push_back({{0x21, 0x39}, 0xE0, 1}); });
    QTest::mouseClick(Menu1().menu1_save, Qt::LeftButton);
    // A refused save raises the error box and leaves the window open.
    QTRY_COMPARE(CountBoxes(" Error ", "ERR"), 1);
    EXPECT_TRUE(window->isVisible());
    // The refused transaction must end before the second click, or that click would be ignored as
    // busy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 5000));

    QTest::mouseClick(Menu1().menu1_save, Qt::LeftButton);
    QTRY_VERIFY(!window->isVisible());
    EXPECT_FALSE(window->Comm1().IsOpen());
    // The camera counts one store: only the confirmed save.
    EXPECT_EQ(camera->Access([](const sim::Camera& c) { return c.state().stores; }), 1);
}

TEST_F(WindowMenuTest, Menu2ReadsItsThreeStepsAndShowsTheBlock) {
    StartCamera();
    Camera([](sim::Camera& c) {
        auto& m = c.state().menu2;
        m.agc = 1;
        m.shutter = 5;
        m.blc_level = 3;
        m.wb_mode = 1;
        m.iris = 1;
        m.blc = 1;
        m.sync = 1;
        m.zoom_level = 4;
        m.phase = 268;
        // With ext_sync_no_use at 0 the sync selector and phase bar are shown; phase_max becomes
        // the phase bar's maximum.
        c.state().ext_sync_no_use = 0;
        c.state().phase_max = 600;
    });
    Connect(0);
    camera->ClearRecords();
    ClickTab(trans::kPageMenu2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle() && Commands().size() == 3; }, 5000));
    // The three reads go out in this order, each sent after the previous reply.
    EXPECT_EQ(Commands()[0], P({0x31, 0x3B, 0x01}));
    EXPECT_EQ(Commands()[1], P({0x31, 0x3A, 0x00, 0xAB}));
    EXPECT_EQ(Commands()[2], P({0x31, 0x2A, 0x02}));
    EXPECT_EQ(Menu2().agc_sel->ItemIndex(), 1);
    EXPECT_EQ(Menu2().shut_sel->Position(), 5);
    // Shutter step 5 is shown as 1/350.
    EXPECT_EQ(Menu2().sht_str->Caption(), QStringLiteral("1/350"));
    EXPECT_EQ(Menu2().Bar_blc->Position(), 3);
    EXPECT_EQ(Menu2().wb_sel->ItemIndex(), 1);
    EXPECT_TRUE(Menu2().awc_trg->Visible());
    EXPECT_EQ(Menu2().sync_sel->ItemIndex(), 1);
    EXPECT_TRUE(Menu2().sync_sel->Visible());
    EXPECT_TRUE(Menu2().Bar_phase->Visible());
    EXPECT_EQ(Menu2().Bar_phase->Max(), 600);
    EXPECT_EQ(Menu2().Bar_phase->Position(), 268);
    EXPECT_EQ(Menu2().Bar_zoom->Position(), 4);
    // The zoom level is kept on the bar even while the bar is hidden.
    EXPECT_FALSE(Menu2().Bar_zoom->Visible());  // zoom off
    EXPECT_FALSE(window->findChild<ui::Button*>("Exitbtn")->Visible());
}

TEST_F(WindowMenuTest, Menu2PresetIsFollowedByTheThreeReads) {
    StartCamera();
    OnMenu2();
    QTest::mouseClick(Menu2().menu2_preset, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle() && Commands().size() >= 4; }, 5000));
    // Exactly four: the preset write followed by the page's three reads.
    ASSERT_EQ(Commands().size(), 4U);
    EXPECT_EQ(Commands()[0], P({0x21, 0x2A, 0x01, 0x00}));
    EXPECT_EQ(Commands()[3], P({0x31, 0x2A, 0x02}));
}

TEST_F(WindowMenuTest, AwcGivesItsButtonBackWhateverTheCameraSaid) {
    StartCamera();
    Camera([](sim::Camera& c) {
        c.state().menu2.wb_mode = 1;
        c.faults().status.push_back({{0x21, 0x23, 0x01}, 0xE0, 1});
    });
    OnMenu2();
    ASSERT_TRUE(Menu2().awc_trg->Visible());
    QTest::mouseClick(Menu2().awc_trg, Qt::LeftButton);
    // Both controls are disabled as soon as the trigger is clicked, before any reply.
    EXPECT_FALSE(Menu2().awc_trg->Enabled());
    EXPECT_FALSE(Menu2().wb_sel->Enabled());
    QTRY_COMPARE(CountBoxes(" Error ", "ERR"), 1);  // the camera refused the trigger
    // The refusal still hands the controls back.
    QTRY_VERIFY(Menu2().awc_trg->Enabled() && Menu2().wb_sel->Enabled());
    EXPECT_EQ(Commands()[0], P({0x21, 0x23, 0x01}));
}

TEST_F(WindowMenuTest, RefiningControlsFollowConfirmedRepliesOnly) {
    StartCamera();
    OnMenu2();
    ASSERT_FALSE(Menu2().Bar_blc->Visible());
    // Picking item 1 writes 0x21 0x25 0x00 0x01; the BLC level bar and its group appear only after
    // the camera confirms.
    ClickItem(Menu2().blc_sel, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 5000));
    EXPECT_EQ(Commands()[0], P({0x21, 0x25, 0x00, 0x01}));
    EXPECT_TRUE(Menu2().Bar_blc->Visible());
    EXPECT_TRUE(Menu2().GroupBox_blc->Visible());

    // The zoom write is refused, so its bar stays hidden though the selector shows the choice.
    Camera([](sim::Camera& c) { c.faults().status.push_back({{0x21, 0x28, 0x00}, 0xE0, 1}); });
    ClickItem(Menu2().zoom_sel, 1);
    QTRY_COMPARE(CountBoxes(" Error ", "ERR"), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 5000));
    EXPECT_EQ(Menu2().zoom_sel->ItemIndex(), 1);  // the operator's choice stays on show
    EXPECT_FALSE(Menu2().Bar_zoom->Visible());    // but nothing was confirmed
}

}  // namespace
