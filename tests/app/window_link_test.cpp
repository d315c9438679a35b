// The window against the virtual camera: connecting and identifying, the acknowledgement of
// every command with its error paths, the reset command, reply supervision and the page
// control's guard.
#include <QFontInfo>
#include <QLabel>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "link/supervisor.h"
#include "pages/menu1.h"
#include "tests/app/camera_fixture.h"
#include "tests/serial/pty_pair.h"
#include "transactions/sequencer.h"
#include "ui/button.h"
#include "ui/page_control.h"
#include "ui/status_bar.h"
#include "ui/timer.h"
#include "ui/track_bar.h"

namespace {

using testsupport::CameraWindowFixture;
using testsupport::P;

class WindowLinkTest : public ::testing::Test, public CameraWindowFixture {
  protected:
    ui::TrackBar* Bar(const char* name) {
        return window->findChild<ui::TrackBar*>(QString::fromLatin1(name));
    }
    QString Panel(int i) const { return window->StatusBar1().PanelText(i); }
};

TEST_F(WindowLinkTest, ConnectsIdentifiesAndReadsTheActivePage) {
    StartCamera();
    Camera([](sim::Camera& c) { c.state().menu1.brightness = 7; });
    app::Tvamof& w = Connect(0);
    EXPECT_EQ(Panel(3), QStringLiteral("CAMSIM-01"));
    EXPECT_EQ(Panel(0), QStringLiteral("COM1 - 9600bps"));
    EXPECT_EQ(w.size(), QSize(640, 480));
    EXPECT_TRUE(w.PageControl1().isEnabled());
    EXPECT_EQ(camera->Received().front(), 0x05);  // ENQ first
    ASSERT_EQ(Commands().size(), 1U);
    EXPECT_EQ(Commands()[0], P({0x31, 0x15, 0x02}));
    EXPECT_EQ(Bar("Bar_bright")->Position(), 7);
    // Application mode echoes nothing in panels 1 and 2.
    EXPECT_EQ(Panel(1), QString());
    EXPECT_EQ(Panel(2), QString());
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(WindowLinkTest, TwentyCharacterIdentificationShowsItsLastThree) {
    sim::ServerOptions options;
    options.id = "ABCDEFGHIJKLMNOPQRST";
    StartCamera(options);
    Connect(0);
    EXPECT_EQ(Panel(3), QStringLiteral("RST"));
}

TEST_F(WindowLinkTest, CameraOnComTwoAfterComOneFailed) {
    StartCamera({}, /*on_com2=*/true);
    app::Tvamof& w = Connect(1);
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls()[0].text, QString::fromUtf8("オープンエラー ErrorCode = -1."));
    EXPECT_EQ(Panel(0), QStringLiteral("COM2 - 9600bps"));
    EXPECT_TRUE(w.isVisible());
}

TEST_F(WindowLinkTest, SilentCameraIsGivenUpOn) {
    StartCamera();
    Camera([](sim::Camera& c) { c.faults().silent = true; });
    app::Tvamof& w = Open(0);
    QTRY_COMPARE_WITH_TIMEOUT(CountBoxes(" Serial Port not connected ", "Comm.ERR"), 1, 5000);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Comm1().IsOpen());
    EXPECT_EQ(Count(0x05), 1U);  // COM2 does not exist: one ENQ on COM1
}

TEST_F(WindowLinkTest, OutsideApplicationModeThePayloadsAreEchoed) {
    StartCamera();
    Connect(-1);  // Menu2 active: three reads
    EXPECT_EQ(Panel(1), QStringLiteral("312A02000000000000000000000000"));
    EXPECT_TRUE(Panel(2).startsWith(QStringLiteral("A02A02")));
    EXPECT_EQ(Panel(2).size(), 30);
}

// The layout without a mode shows all seven tabs: every one lies inside the window with its
// caption whole, no scroll arrow hides one. The status panels keep their widths, and the
// operator reads the whole of every text: the echoes of 30 digits in a face that fits, the
// identification at least in the tool tip and the accessible name.
TEST_F(WindowLinkTest, EveryTabAndTheWholeOfEachStatusTextAreInView) {
    sim::ServerOptions options;
    options.id = "CCD CAMERA V2.10";  // sixteen characters, the most the tool keeps
    StartCamera(options);
    app::Tvamof& w = Connect(-1);

    QTabBar* bar = w.PageControl1().tabBar();
    const QRect in_window(bar->mapTo(&w, QPoint(0, 0)), bar->size());
    EXPECT_TRUE(w.rect().contains(in_window)) << "the tab bar reaches out of the window";
    for (int i = 0; i < bar->count(); ++i) {
        ASSERT_TRUE(bar->isTabVisible(i)) << i;
        const QRect tab = bar->tabRect(i);
        EXPECT_TRUE(bar->rect().contains(tab)) << "tab " << i << " is out of view";
        const int caption = bar->fontMetrics().horizontalAdvance(bar->tabText(i)) +
                            bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        EXPECT_LE(caption, tab.width()) << "the caption of tab " << i << " is cut";
    }
    for (const QToolButton* arrow : bar->findChildren<QToolButton*>())
        EXPECT_FALSE(arrow->isVisible()) << "a scroll arrow shows";

    const QList<int> widths{150, 200, 200};
    for (int i = 1; i <= 3; ++i) {
        const QLabel* panel = w.StatusBar1().Panel(i);
        EXPECT_EQ(panel->toolTip(), Panel(i)) << i;
        EXPECT_EQ(panel->accessibleName(), Panel(i)) << i;
        if (i < 3) {
            EXPECT_EQ(panel->width(), widths[i]);
            ASSERT_EQ(Panel(i).size(), 30) << i;
            EXPECT_LE(panel->fontMetrics().horizontalAdvance(Panel(i)),
                      panel->contentsRect().width() - panel->indent())
                << "the echo in panel " << i << " is cut";
            EXPECT_GE(QFontInfo(panel->font()).pixelSize(), 9) << i;
        }
    }
    EXPECT_EQ(Panel(3), QStringLiteral("CCD CAMERA V2.10"));
}

TEST_F(WindowLinkTest, SecondAckWhileTheReplyIsDueShowsLinkStatus) {
    StartCamera();
    app::Intervals slow = testsupport::UnhurriedIntervals();
    slow.reply_timer = 1000;  // no resend while the test looks
    app::Tvamof& w = Connect(0, slow);
    Camera([](sim::Camera& c) { c.faults().double_ack = 1; });
    Bar("Bar_bright")->SetPosition(1);
    QTRY_COMPARE(CountBoxes("comm LINK_STATUS", "Comm error"), 1);
    EXPECT_EQ(w.Link().LinkState, 1);
    EXPECT_EQ(w.Link().CommandBusy, 1);
    EXPECT_EQ(Count(0x06), 1U);  // only the ACK of the first read's reply
}

TEST_F(WindowLinkTest, BadCrcIsAnsweredWithOneNakAndTheRepeatIsTaken) {
    StartCamera();
    app::Tvamof& w = Connect(0);
    Camera([](sim::Camera& c) {
        c.faults().corrupt_crc = 1;
        c.state().menu1 = {1, 2, 3, 4};
    });
    camera->ClearRecords();
    QTest::mouseClick(window->findChild<ui::Button*>("menu1_preset"), Qt::LeftButton);
    QTRY_VERIFY(Idle() && Commands().size() == 2);
    EXPECT_EQ(Count(0x15), 1U);
    EXPECT_TRUE(Panel(0).startsWith(QStringLiteral("ERROR SEQ = ")));
    EXPECT_EQ(Panel(0).size(), 14);
    EXPECT_EQ(Bar("Bar_bright")->Position(), 4);  // the preset values read back
    EXPECT_EQ(w.Link().LinkState, 1);
}

TEST_F(WindowLinkTest, BadEtxShowsItsBoxAndLaterBytesWaitUntilItCloses) {
    StartCamera();
    app::Tvamof& w = Connect(0);
    Camera([](sim::Camera& c) { c.faults().bad_etx = 1; });
    camera->ClearRecords();
    int ticks = 0;
    auto* reply_timer = window->findChild<ui::Timer*>("ReplyTimer");
    reply_timer->OnTimer = [&, tick = reply_timer->OnTimer] {
        ++ticks;
        tick();
    };
    bool busy_while_open = false;
    bool panel_clear_while_open = false;
    std::size_t commands_while_open = 0;
    bool timer_ran_while_open = false;
    dialogs.HoldNextBox([&] {
        // What the camera sent after the bad byte waits until the box is closed, so its
        // reply is not overdue however long the box stays open: no resend, no give-up.
        timer_ran_while_open = QTest::qWaitFor([&] { return ticks > 3 * 21; }, 5000);
        commands_while_open = camera->Commands().size();
        busy_while_open = w.Link().CommandBusy == 1;
        panel_clear_while_open = !Panel(0).startsWith(QStringLiteral("ERROR SEQ"));
        dialogs.Release();
    });
    Bar("Bar_tint")->SetPosition(6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 5000)) << Diagnosis();
    EXPECT_EQ(CountBoxes("sr_err1", "recv_chr"), 1);
    EXPECT_TRUE(timer_ran_while_open);
    EXPECT_EQ(commands_while_open, 1U);
    EXPECT_TRUE(busy_while_open);
    EXPECT_TRUE(panel_clear_while_open);
    EXPECT_EQ(Commands().size(), 2U);  // resent once the box was closed, and answered
    EXPECT_TRUE(Panel(0).startsWith(QStringLiteral("ERROR SEQ = ")));
    EXPECT_EQ(Count(0x15), 0U);  // a framing fault is not answered with NAK
    EXPECT_EQ(CountBoxes(" Serial Port not connected "), 0);
}

TEST_F(WindowLinkTest, ResetIsSentOnlyWhenIdleAndEndsWithTheAck) {
    StartCamera();
    app::Tvamof& w = Connect(2);  // Debug: Reset shown, no read sequence
    auto* reset = window->findChild<ui::Button*>("CameraReset");
    ASSERT_TRUE(reset->Visible());

    w.Trans().TransMode = 0;  // a page sequence running
    QTest::mouseClick(reset, Qt::LeftButton);
    w.Trans().TransMode = 1;
    EXPECT_TRUE(camera->Commands().empty());

    camera->ClearRecords();
    QTest::mouseClick(reset, Qt::LeftButton);
    QTRY_VERIFY(!w.Link().CommandBusy);
    std::vector<std::uint8_t> frame(19, 0);
    frame[0] = 0x02;
    frame[1] = 0xF1;
    frame[16] = 0x03;
    frame[17] = 0xD5;
    frame[18] = 0xC5;
    EXPECT_EQ(camera->Received(), frame);  // and no ACK: no reply frame came
    EXPECT_EQ(w.Link().NoAckExpected, 0);
    EXPECT_EQ(w.Link().LinkState, 1);
    EXPECT_EQ(Panel(1), QStringLiteral("F10000000000000000000000000000"));
}

TEST_F(WindowLinkTest, UnansweredCommandIsSentOnceMore) {
    StartCamera();
    Connect(0);
    Camera([](sim::Camera& c) { c.faults().no_reply = 1; });
    camera->ClearRecords();
    Bar("Bar_sharp")->SetPosition(8);
    QTRY_VERIFY_WITH_TIMEOUT(Idle() && Commands().size() == 2, 5000);
    EXPECT_EQ(Commands()[0], P({0x21, 0x13, 0x08}));
    EXPECT_EQ(Commands()[1], P({0x21, 0x13, 0x08}));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

// While a reply is overdue panel 0 says so, the terminal has a line for the resend, and what
// panel 0 showed comes back with the reply.
TEST_F(WindowLinkTest, AnOverdueReplyIsShownUntilItComes) {
    StartCamera();
    app::Intervals intervals = testsupport::UnhurriedIntervals();
    intervals.reply_timer = 50;  // each text stays for many ticks, also on a loaded machine
    Connect(0, intervals);
    ASSERT_EQ(Panel(0), QStringLiteral("COM1 - 9600bps"));
    Camera([](sim::Camera& c) {
        c.faults().no_reply = 1;
        c.faults().delay = std::chrono::milliseconds(500);  // the resend's reply
        c.faults().delay_times = 1;
    });
    ::testing::internal::CaptureStderr();
    Bar("Bar_sharp")->SetPosition(8);
    const bool waiting = QTest::qWaitFor([&] { return Panel(0) == "No reply - waiting"; }, 5000);
    const bool retrying = QTest::qWaitFor([&] { return Panel(0) == "No reply - retrying"; }, 5000);
    const bool answered = QTest::qWaitFor([&] { return Idle(); }, 5000);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(retrying);
    ASSERT_TRUE(answered) << Diagnosis();
    EXPECT_EQ(Panel(0), QStringLiteral("COM1 - 9600bps"));
    EXPECT_NE(err.find(": no reply from the camera on COM1 (" + camera->SlavePath() +
                       ") for 10 s; sending the command again\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(WindowLinkTest, CameraThatStopsAnsweringIsGivenUpOnAfterTheResend) {
    StartCamera();
    app::Tvamof& w = Connect(0);
    Camera([](sim::Camera& c) { c.faults().silent = true; });
    camera->ClearRecords();
    Bar("Bar_color")->SetPosition(2);
    QTRY_COMPARE_WITH_TIMEOUT(CountBoxes(" Serial Port not connected ", "Comm.ERR"), 1, 5000);
    EXPECT_EQ(Commands().size(), 2U);  // the command and its one resend
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Comm1().IsOpen());
}

// The camera is given up on once: while the box says so, its late reply is not taken (no ACK,
// no decoding, no next command), and the hang-up that follows brings no second box.
TEST_F(WindowLinkTest, LateReplyAndHangUpWhileTheGiveUpBoxIsOpenChangeNothing) {
    StartCamera();
    app::Tvamof& w = Connect(0);
    Camera([](sim::Camera& c) {
        c.faults().no_reply = 1;
        c.faults().delay = std::chrono::milliseconds(800);
        c.faults().delay_times = 1;  // the resend's reply comes after the give-up
    });
    bool hung_up = false;
    w.Comm1().OnCommHangUp = [&, hang_up = w.Comm1().OnCommHangUp](serial::TComm& comm) {
        hung_up = true;
        hang_up(comm);
    };
    std::size_t bytes_received = 0;
    w.Comm1().OnCommReceive = [&, receive = w.Comm1().OnCommReceive](serial::TComm& comm,
                                                                     std::uint16_t size) {
        receive(comm, size);
        bytes_received += size;
    };
    bool late_reply_arrived = false;
    bool reply_taken = true;
    bool hang_up_delivered = false;
    dialogs.HoldNextBox([&] {
        // ACK, the resend's ACK and its reply frame
        late_reply_arrived = QTest::qWaitFor([&] { return bytes_received >= 2 + 19; }, 5000);
        reply_taken = w.Link().CommandBusy == 0;
        camera->HangUp();
        hang_up_delivered = QTest::qWaitFor([&] { return hung_up; }, 5000);
        dialogs.Release();
    });
    camera->ClearRecords();
    Bar("Bar_sharp")->SetPosition(8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 5000)) << Diagnosis();
    EXPECT_TRUE(late_reply_arrived);
    EXPECT_FALSE(reply_taken);
    EXPECT_TRUE(hang_up_delivered);
    EXPECT_EQ(CountBoxes(" Serial Port not connected ", "Comm.ERR"), 1);
    EXPECT_EQ(dialogs.Calls().size(), 1);
    EXPECT_FALSE(w.Comm1().IsOpen());
}

TEST_F(WindowLinkTest, ReplyCutShortIsRecoveredByTheResend) {
    StartCamera();
    Connect(0);
    Camera([](sim::Camera& c) { c.faults().truncate = 1; });
    camera->ClearRecords();
    Bar("Bar_sharp")->SetPosition(8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle() && Commands().size() == 2; }, 5000))
        << Diagnosis();
    EXPECT_EQ(Commands()[1], P({0x21, 0x13, 0x08}));
    EXPECT_TRUE(dialogs.Calls().isEmpty());  // no "sr_err1", no give-up
}

TEST_F(WindowLinkTest, CameraWhoseRepliesAlwaysArriveDamagedIsGivenUpOn) {
    StartCamera();
    app::Tvamof& w = Connect(0);
    Camera([](sim::Camera& c) { c.faults().corrupt_crc = sim::kEvery; });
    camera->ClearRecords();
    Bar("Bar_sharp")->SetPosition(8);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return CountBoxes(" Serial Port not connected ", "Comm.ERR") == 1; }, 5000))
        << Diagnosis();
    EXPECT_EQ(Count(0x15), std::size_t{camlink::LinkSupervisor::kRepeatAllowance});
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Comm1().IsOpen());
}

TEST_F(WindowLinkTest, UnpluggedCameraIsGivenUpOnAtOnce) {
    StartCamera();
    app::Intervals slow = testsupport::UnhurriedIntervals();
    slow.reply_timer = 60000;  // the reply supervision would come far too late
    app::Tvamof& w = Connect(0, slow);
    camera->HangUp();  // idle: no write of the tool's would find it out
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return CountBoxes(" Serial Port not connected ", "Comm.ERR") == 1; }, 5000));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Comm1().IsOpen());
    EXPECT_EQ(dialogs.Calls().size(), 1);
}

TEST_F(WindowLinkTest, TabChangeDuringATransactionShowsPageChangeError) {
    StartCamera();
    app::Tvamof& w = Connect(-1);
    camera->ClearRecords();
    w.Trans().TransMode = 2;  // left so by a failed transfer
    auto* tabs = w.PageControl1().tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(trans::kPageMenu1).center());
    EXPECT_EQ(CountBoxes("Page change ERROR.", "Comm error"), 1);
    EXPECT_EQ(w.PageControl1().ActivePageIndex(), trans::kPageMenu1);
    EXPECT_TRUE(camera->Commands().empty());
}

TEST_F(WindowLinkTest, OperatorTabChangeReadsThePageAndSetsTheButtons) {
    StartCamera();
    app::Tvamof& w = Connect(-1);
    camera->ClearRecords();
    auto* tabs = w.PageControl1().tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(trans::kPageDebug).center());
    EXPECT_TRUE(window->findChild<ui::Button*>("CameraReset")->Visible());
    EXPECT_TRUE(window->findChild<ui::Button*>("Exitbtn")->Visible());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(trans::kPageMenu1).center());
    QTRY_VERIFY(Idle() && Commands().size() == 1);
    EXPECT_EQ(Commands()[0], P({0x31, 0x15, 0x02}));
    EXPECT_FALSE(window->findChild<ui::Button*>("CameraReset")->Visible());
    EXPECT_FALSE(window->findChild<ui::Button*>("Exitbtn")->Visible());
}

// At link-up the first page's read is in flight: the tabs wait for its reply, so that reply
// reaches its own page and no page is read from the middle.
TEST_F(WindowLinkTest, TabsWaitForTheFirstReadAtLinkUp) {
    sim::ServerOptions options;
    options.prepare = [](sim::Camera& c) {
        c.state().menu1 = {3, 5, 2, 7};
        c.faults().delay = std::chrono::milliseconds(150);
    };
    StartCamera(options);
    app::Tvamof& w = Open(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Link().LinkState != 0; }, 5000));
    auto* tabs = w.PageControl1().tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(trans::kPageMenu2).center());
    EXPECT_FALSE(w.PageControl1().isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 5000)) << Diagnosis();
    EXPECT_TRUE(w.PageControl1().isEnabled());
    EXPECT_EQ(CountBoxes("Page change ERROR."), 0);
    EXPECT_EQ(w.PageControl1().ActivePageIndex(), trans::kPageMenu1);
    EXPECT_EQ(w.Menu1().Bar_sharp->Position(), 7);
    ASSERT_EQ(Commands().size(), 1U);
    EXPECT_EQ(Commands()[0], P({0x31, 0x15, 0x02}));
}

// A decoder that throws, or a reply reaching a decoder nobody wired, ends in the standard error
// box; the transaction is over and the operator goes on to the next page.
TEST_F(WindowLinkTest, DecoderFailureEndsInTheErrorBoxAndTheToolGoesOn) {
    StartCamera();
    app::Tvamof& w = Connect(-1);
    w.Sequencer().decoders.trans_end_adjust = [] { throw std::runtime_error("Decoder failed"); };
    w.Sequencer().decoders.menu1_tend = nullptr;
    auto* tabs = w.PageControl1().tabBar();
    const auto click = [&](int page) {
        camera->ClearRecords();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 5000)) << page << Diagnosis();
    };
    click(trans::kPageAdjust);
    EXPECT_EQ(CountBoxes("Decoder failed.", "Camera Adjust"), 1);
    EXPECT_EQ(Commands().size(), 1U);  // the sequence ended with its first step
    click(trans::kPageMenu1);
    EXPECT_EQ(CountBoxes("Reply handler not wired: menu1_tend.", "Camera Adjust"), 1);
    click(trans::kPageMenu2);
    EXPECT_EQ(Commands().size(), 3U);
    EXPECT_EQ(CountBoxes("Page change ERROR."), 0);
}

TEST_F(WindowLinkTest, CloseBoxClosesThePort) {
    StartCamera();
    app::Tvamof& w = Connect(1);
    w.close();
    EXPECT_FALSE(w.Comm1().IsOpen());
}

// A line that sends nothing but random bytes once the camera has identified itself (noise, a
// device at another speed): each receive error raises its box, the operator closes each as it
// comes, and the tool gives up after a few rather than raising boxes for ever.
TEST_F(WindowLinkTest, ALineFloodedWithGarbageIsGivenUpOn) {
    serial_test::PtyPair line(1);
    PointPorts(line.path());
    app::Tvamof& w = Open(0, testsupport::UnhurriedIntervals());
    ASSERT_EQ(line.Receive(1), "\x05");
    line.Send("CAM\x06");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Link().LinkState != 0; }, 10000));

    std::uint32_t noise = 12345;
    const auto flood = [&] {
        std::string bytes(256, '\0');
        for (char& b : bytes) {
            noise = noise * 1103515245u + 12345u;
            b = static_cast<char>(noise >> 16);
        }
        [[maybe_unused]] const ssize_t n = write(line.master(), bytes.data(), bytes.size());
        return w.Ended();
    };
    ASSERT_TRUE(QTest::qWaitFor(flood, 60000)) << "boxes: " << dialogs.Calls().size();
    EXPECT_EQ(CountBoxes(" Serial Port not connected ", "Comm.ERR"), 1);
    const int error_boxes =
        CountBoxes("sr_err1") + CountBoxes("Framing ERR.") + CountBoxes("comm LINK_STATUS");
    EXPECT_LE(error_boxes, camlink::LinkSupervisor::kReceiveErrorLimit);
    EXPECT_FALSE(w.Comm1().IsOpen());
}

}  // namespace
