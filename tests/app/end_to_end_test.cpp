// End to end: the programs against a camsim process on a pseudo-terminal, as a user runs them.
// What crossed the line is read back from camsim's --verbose log.
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

#include "camadjust/version.h"
#include "pages/adjust.h"
#include "pages/ccd_defect.h"
#include "pages/data_write.h"
#include "pages/debug.h"
#include "pages/menu1.h"
#include "pages/ram_display.h"
#include "serial/uucp_lock.h"
#include "tests/app/window_fixture.h"
#include "tests/support/camsim_process.h"
#include "transactions/sequencer.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/combo_box.h"
#include "ui/edit_box.h"
#include "ui/memo.h"
#include "ui/page_control.h"
#include "ui/status_bar.h"
#include "ui/track_bar.h"

namespace {

using testsupport::BinDir;
using testsupport::CamsimProcess;

// Starts camadjust offscreen with COM1 on `com1` and COM2 on `com2` (none by default).
void StartTool(QProcess& tool, const QString& com1, const QStringList& arguments = {},
               const QString& com2 = "/nonexistent/com2") {
    // The test's own environment is copied so the tool inherits everything else, and only the two
    // port variables and the Qt platform are replaced; "offscreen" lets the window be built and
    // driven with no display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CAMADJ_COM1", com1);
    env.insert("CAMADJ_COM2", com2);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    tool.setProcessEnvironment(env);
    // The start is asynchronous, so each caller follows it with waitForStarted before it looks at
    // camsim.
    tool.start(BinDir() + "/camadjust", arguments);
}

// camsim's log holds each command as a 15-byte payload, so the expected bytes are padded with
// zeros: {0x31, 0x15, 0x02} becomes those three bytes followed by twelve zeros.
std::vector<std::uint8_t> Payload(std::initializer_list<std::uint8_t> bytes) {
    std::vector<std::uint8_t> p(bytes);
    p.resize(15, 0);
    return p;
}

TEST(EndToEnd, ProgramConnectsToCamsimAndReadsItsPage) {
    // The camera starts with a set brightness, and the tool's first command must be the same read
    // whatever the camera holds.
    CamsimProcess camsim({"--set", "brightness=2"});
    ASSERT_FALSE(camsim.Path().isEmpty());

    QProcess tool;
    StartTool(tool, camsim.Path());
    ASSERT_TRUE(tool.waitForStarted(5000));

    // qWaitFor keeps processing events while it polls and gives false after 10 seconds; the ASSERT
    // then stops the test before front() can touch an empty list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !camsim.Commands().empty(); }, 10000));
    EXPECT_EQ(camsim.Commands().front(), Payload({0x31, 0x15, 0x02}));
    EXPECT_EQ(tool.state(), QProcess::Running);

    // terminate sends SIGTERM, which the tool answers by ending as its Exit does.
    tool.terminate();
    ASSERT_TRUE(tool.waitForFinished(5000));
    // camsim serves on after the tool has gone, and ends when its standard input closes.
    EXPECT_EQ(camsim.Process().state(), QProcess::Running);
    camsim.Process().closeWriteChannel();
    ASSERT_TRUE(camsim.Process().waitForFinished(5000));
    // Exit code 0 shows that camsim ended by itself once its input closed, and not by a signal or
    // an error.
    EXPECT_EQ(camsim.Process().exitCode(), 0);
}

// Ctrl+C, a kill or the terminal's hang-up end the program as its Exit does: the port's
// settings are as the program found them and its lock file is gone. Also while the window is
// still being built, connected on COM2 behind the box that says COM1 cannot be opened.
TEST(EndToEnd, ASignalEndsTheProgramAndLeavesThePortAsFound) {
    // Each case is one signal, and whether the tool is connected through COM2 with the COM1 box
    // still open.
    struct Case {
        int signal;
        bool behind_com1_box;
    };
    // Five runs: the three signals with COM1 on camsim, then SIGTERM and SIGHUP with COM1 pointing
    // nowhere so the box is up.
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGHUP, false},
                         Case{SIGTERM, true}, Case{SIGHUP, true}}) {
        const int signal = c.signal;
        SCOPED_TRACE(testing::Message()
                     << "signal " << signal << (c.behind_com1_box ? " box" : ""));
        CamsimProcess camsim;
        ASSERT_FALSE(camsim.Path().isEmpty());
        // The test holds its own descriptor on the line so it can read the terminal settings
        // before, during and after the tool's run. O_NOCTTY keeps the pseudo-terminal from
        // becoming the test's controlling terminal.
        const int line = open(camsim.Path().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        ASSERT_GE(line, 0);
        termios found{};
        ASSERT_EQ(tcgetattr(line, &found), 0);
        found.c_lflag |= ICANON | ECHO;  // as a shell would leave a terminal
        ASSERT_EQ(tcsetattr(line, TCSANOW, &found), 0);
        // The lock path is built from the same two helpers, so the test can look for the tool's
        // lock file and later check that it is gone.
        const std::string lock = serial::UucpLock::Folder() + "/" +
                                 serial::UucpLock::FileName(camsim.Path().toStdString());

        QProcess tool;
        if (c.behind_com1_box) {
            // COM1 is missing here, so the tool reaches camsim only on COM2 while the box about
            // COM1 is showing.
            StartTool(tool, "/nonexistent/com1", {}, camsim.Path());
        } else {
            StartTool(tool, camsim.Path());
        }
        ASSERT_TRUE(tool.waitForStarted(5000));
        // The first command at camsim proves the tool has opened and set up the port, so the
        // signal comes while the line is in the tool's hands.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !camsim.Commands().empty(); }, 10000));
        termios raw{};
        ASSERT_EQ(tcgetattr(line, &raw), 0);
        // While the tool runs, canonical mode and echo are off, so the restore checked below is a
        // real change back.
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
        // The holder is compared only when the test itself may write to the lock folder; otherwise
        // that check is skipped.
        const bool lock_folder = access(serial::UucpLock::Folder().c_str(), W_OK) == 0;
        if (lock_folder) {
            EXPECT_EQ(serial::UucpLock::ReadHolder(lock), tool.processId());
        }

        kill(static_cast<pid_t>(tool.processId()), signal);
        ASSERT_TRUE(tool.waitForFinished(10000));
        // NormalExit with code 128 plus the signal means the tool caught the signal and exited by
        // itself: SIGTERM (15) gives 143, SIGINT (2) gives 130 and SIGHUP (1) gives 129.
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), 128 + signal);
        termios after{};
        ASSERT_EQ(tcgetattr(line, &after), 0);
        // The local, input and control flags must all match the cooked state set before the tool
        // started.
        EXPECT_EQ(after.c_lflag, found.c_lflag);
        EXPECT_EQ(after.c_iflag, found.c_iflag);
        EXPECT_EQ(after.c_cflag, found.c_cflag);
        // A nonzero access result means the lock file no longer exists.
        EXPECT_NE(access(lock.c_str(), F_OK), 0);
        // The descriptor is closed at the end of each case, before the next camsim is made.
        close(line);
    }
}

// The device on the command line, alone or with --com1, takes the place of CAMADJ_COM1.
TEST(EndToEnd, DeviceOnTheCommandLineIsCom1AndTakesPrecedence) {
    // Two runs: the device alone, and the device after --com1.
    for (const QStringList& arguments : {QStringList{}, QStringList{"--com1"}}) {
        CamsimProcess camsim;
        ASSERT_FALSE(camsim.Path().isEmpty());
        QProcess tool;
        // CAMADJ_COM1 names a path that does not exist, so any command reaching camsim proves the
        // device on the command line was used instead.
        StartTool(tool, "/nonexistent/com1", arguments + QStringList{camsim.Path()});
        ASSERT_TRUE(tool.waitForStarted(5000));
        // EXPECT rather than ASSERT, so the tool is still terminated and waited for when the wait
        // fails.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !camsim.Commands().empty(); }, 10000))
            << arguments.join(' ').toStdString();
        tool.terminate();
        ASSERT_TRUE(tool.waitForFinished(5000));
    }
}

// The line trace from the command line, or from CAMADJ_TRACE for a launcher; the command line
// wins. A --trace without its file is refused before any window system is touched.
TEST(EndToEnd, ProgramWritesItsLineTraceWhereTheCommandLineOrTheEnvironmentSays) {
    CamsimProcess camsim;
    ASSERT_FALSE(camsim.Path().isEmpty());
    QTemporaryDir dir;
    const QString from_environment = dir.filePath("env.log");
    const QString from_command_line = dir.filePath("cli.log");

    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CAMADJ_COM1", camsim.Path());
    env.insert("CAMADJ_COM2", "/nonexistent/com2");
    env.insert("CAMADJ_TRACE", from_environment);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    tool.setProcessEnvironment(env);
    // Both CAMADJ_TRACE and --trace are given; only the command line's file may be written.
    tool.start(BinDir() + "/camadjust", {"--trace", from_command_line});
    ASSERT_TRUE(tool.waitForStarted(5000));
    // The file is read anew on every call, and gives an empty array until the tool has created it.
    const auto trace = [&] {
        QFile f(from_command_line);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The tool writes this reply line once a run, so its count tells how many runs the file holds.
    const auto replies = [&] { return trace().count("reply to read Menu1 block: done, chroma "); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return replies() == 1; }, 10000)) << trace().toStdString();
    tool.terminate();
    ASSERT_TRUE(tool.waitForFinished(5000));
    // The environment's file is never made when the command line names another.
    EXPECT_FALSE(QFile::exists(from_environment));

    // The next run adds to the file when the environment says so.
    env.insert("CAMADJ_TRACE_APPEND", "1");
    tool.setProcessEnvironment(env);
    tool.start(BinDir() + "/camadjust", {"--trace", from_command_line});
    ASSERT_TRUE(tool.waitForStarted(5000));
    // A count of two means the first run's lines were kept and the second run's added after them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return replies() == 2; }, 10000)) << trace().toStdString();
    tool.terminate();
    ASSERT_TRUE(tool.waitForFinished(5000));
    // Each run opens its part with a header naming the version, so two headers must be found after
    // the appending run.
    EXPECT_EQ(
        trace().count(QByteArray("# camadjust ") + camadjust::kVersion + " line trace of COM1 ("),
        2)
        << trace().toStdString();

    // Neither DISPLAY nor a Qt platform is set, so a tool that reached the window system would
    // fail some other way; exit code 2 with the option message shows it stopped at the command
    // line.
    QProcessEnvironment no_display = QProcessEnvironment::systemEnvironment();
    no_display.remove("DISPLAY");
    no_display.remove("QT_QPA_PLATFORM");
    tool.setProcessEnvironment(no_display);
    tool.start(BinDir() + "/camadjust", {"--trace"});
    ASSERT_TRUE(tool.waitForFinished(5000));
    EXPECT_EQ(tool.exitCode(), 2);
    EXPECT_TRUE(
        tool.readAllStandardError().startsWith("camadjust: option '--trace' needs a FILE\n"));
}

TEST(EndToEnd, OperatorReadsMovesPresetsAndExits) {
    // The camera starts with sharpness 6 and a preset sharpness of 2, so the preset's effect can
    // be seen on the bar.
    CamsimProcess camsim({"--set", "sharpness=6", "--set", "preset.sharpness=2"});
    ASSERT_FALSE(camsim.Path().isEmpty());
    // This test drives the window in-process, through the fixture, with both ports pointed at
    // camsim's line.
    testsupport::WindowFixture f;
    f.PointPorts(camsim.Path().toStdString());
    app::Tvamof& w = f.Open(0);
    pages::Menu1Page& menu = w.Menu1();
    // An action is taken only when the transaction mode is 1, no command is in flight and the tabs
    // are enabled again.
    auto idle = [&] {
        return w.Trans().TransMode == 1 && !w.Link().CommandBusy && w.PageControl1().isEnabled();
    };

    // LinkState 1 is the connected state; the first read must also have finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Link().LinkState == 1 && idle(); }, 10000));
    // Panel 3 of the status bar shows the name camsim reports for itself.
    EXPECT_EQ(w.StatusBar1().PanelText(3), QStringLiteral("CAMSIM-01"));
    EXPECT_EQ(menu.Bar_sharp->Position(), 6);

    menu.Bar_bright->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(menu.Bar_bright, Qt::Key_End);  // to the maximum, 8
    // The second command, {0x21, 0x10, 0x08} below, carries the bar's new value 8.
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && camsim.Commands().size() == 2; }, 5000));

    // The preset sends two commands, the third and fourth in the list, and the bar then shows the
    // preset sharpness of 2.
    QTest::mouseClick(menu.menu1_preset, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && camsim.Commands().size() == 4; }, 5000));
    EXPECT_EQ(menu.Bar_sharp->Position(), 2);

    // This Exit has the camera store its settings before the window closes, which adds the fifth
    // command.
    QTest::mouseClick(menu.menu1_save, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 5000));
    EXPECT_FALSE(w.Comm1().IsOpen());

    const std::vector<std::vector<std::uint8_t>> expected = {
        Payload({0x31, 0x15, 0x02}), Payload({0x21, 0x10, 0x08}), Payload({0x21, 0x15, 0x01, 0x00}),
        Payload({0x31, 0x15, 0x02}), Payload({0x21, 0x39, 0x00}),
    };
    // The last command can reach camsim's log after the window has hidden, so the count is waited
    // for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return camsim.Commands().size() == 5; }, 5000));
    EXPECT_EQ(camsim.Commands(), expected);
    // A run with no fault shows no dialog at all.
    EXPECT_TRUE(f.dialogs.Calls().isEmpty());
}

// The window of `mode` on camsim's line, driven by mouse and keyboard as an operator would.
class Operator {
  public:
    // The intervals default to the unhurried ones, so timing does not decide the outcome of these
    // longer sessions.
    Operator(const CamsimProcess& camsim, int mode,
             app::Intervals intervals = testsupport::UnhurriedIntervals()) {
        f_.PointPorts(camsim.Path().toStdString());
        // The fixture owns the window; w_ stays valid only as long as this Operator and its
        // fixture live.
        w_ = &f_.Open(mode, intervals);
    }
    app::Tvamof& Window() { return *w_; }
    testsupport::WindowFixture& Fixture() { return f_; }

    bool Idle() const {
        return w_->Trans().TransMode == 1 && !w_->Link().CommandBusy &&
               w_->PageControl1().isEnabled();
    }
    bool WaitConnected() {
        return QTest::qWaitFor([&] { return w_->Link().LinkState == 1 && Idle(); }, 10000);
    }
    // The click lands on the centre of the tab's rectangle, so the tab bar handles it as a user's
    // click on page `page`.
    void ClickTab(int page) {
        auto* tabs = w_->PageControl1().tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    }
    void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // Selecting all first makes the typed text replace the old one, each character arriving as a
    // separate key event.
    void TypeOver(QLineEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // The Exit button is found by its object name.
    void Exit() { Click(w_->findChild<ui::Button*>("Exitbtn")); }

  private:
    // f_ is declared before w_, and w_ points into the window f_ holds.
    testsupport::WindowFixture f_;
    app::Tvamof* w_ = nullptr;
};

TEST(EndToEnd, AdjustSessionSetsTheOffsetWhiteBalanceAndExtSync) {
    CamsimProcess camsim({"--set", "pwm-ref=0x60", "--set", "wb=1", "--set", "ext-sync-no-use=1"});
    ASSERT_FALSE(camsim.Path().isEmpty());
    Operator op(camsim, 1);
    app::Tvamof& w = op.Window();
    pages::AdjustPage& page = w.Adjust();
    // The wait needs at least n commands at camsim and an idle window, so a check never reads a
    // page in the middle of a transaction.
    const auto after = [&](std::size_t n) {
        return QTest::qWaitFor([&] { return op.Idle() && camsim.Commands().size() >= n; }, 5000);
    };
    ASSERT_TRUE(op.WaitConnected());

    // Opening the Adjust page sends the three reads at the head of the list.
    op.ClickTab(trans::kPageAdjust);
    ASSERT_TRUE(after(3));
    // camsim's pwm-ref of 0x60 is shown in hexadecimal as "60".
    EXPECT_EQ(page.pwm_ref->Text(), QStringLiteral("60"));
    EXPECT_FALSE(page.atw_chk->Checked());
    EXPECT_FALSE(page.pre_32->Enabled());
    EXPECT_EQ(page.sync_disp_sel->ItemIndex(), 1);

    op.TypeOver(page.pwm_ref, "9A");  // the first digit sends nothing
    ASSERT_TRUE(after(4));
    // One click of the down button takes 9A to 98, sent as the fifth command.
    op.Click(page.pwmspin->DownButton());
    ASSERT_TRUE(after(5));
    EXPECT_EQ(page.pwm_ref->Text(), QStringLiteral("98"));
    // Checking the box writes {0x21, 0x23, 0x00, 0x00} and enables pre_32.
    op.Click(page.atw_chk);
    ASSERT_TRUE(after(6));
    ASSERT_TRUE(page.pre_32->Enabled());
    op.Click(page.pre_32);
    ASSERT_TRUE(after(7));
    // This button sends three commands: a read of cell 0086, its write with C0 86, and then {0x21,
    // 0x3B, 0x01, 0x00}.
    op.Click(page.sync_disp_sel->Button(0));
    ASSERT_TRUE(after(10));
    op.Exit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 5000));

    // The cell 0086 camsim starts with holds C086: bit 1 of C0 is already clear.
    const std::vector<std::vector<std::uint8_t>> expected = {
        Payload({0x31, 0x37, 0x01}),
        Payload({0x31, 0x23, 0x00}),
        Payload({0x31, 0x3B, 0x01}),
        Payload({0x21, 0x37, 0x01, 0x9A, 0x01}),
        Payload({0x21, 0x37, 0x01, 0x98, 0x01}),
        Payload({0x21, 0x23, 0x00, 0x00}),
        Payload({0x21, 0x30, 0x00, 0x01}),
        Payload({0x31, 0x0C, 0x00, 0x86}),
        Payload({0x21, 0x0C, 0x00, 0x86, 0xC0, 0x86}),
        Payload({0x21, 0x3B, 0x01, 0x00}),
    };
    EXPECT_EQ(camsim.Commands(), expected);
    EXPECT_TRUE(op.Fixture().dialogs.Calls().isEmpty());
}

TEST(EndToEnd, DefectSessionReadsMovesTheCursorAndSavesIt) {
    // Each read-out field gets its own value, so a field showing the wrong one would show in the
    // checks below.
    CamsimProcess camsim({"--set", "defect.x-odd=0x0100", "--set", "defect.y-odd=0x0080", "--set",
                          "defect.peek-odd=0x0033", "--set", "defect.x-even=0x0200"});
    ASSERT_FALSE(camsim.Path().isEmpty());
    Operator op(camsim, 2);
    app::Tvamof& w = op.Window();
    pages::CcdDefectPage& page = w.CcdDefect();
    const auto after = [&](std::size_t n) {
        return QTest::qWaitFor([&] { return op.Idle() && camsim.Commands().size() >= n; }, 5000);
    };
    ASSERT_TRUE(op.WaitConnected());

    op.ClickTab(trans::kPageCcdDefect);
    // One read fills all the read-outs at once.
    op.Click(page.kizu_read);
    ASSERT_TRUE(after(1));
    EXPECT_EQ(page.read_x_odd->Text(), QStringLiteral("0100"));
    EXPECT_EQ(page.read_y_odd->Text(), QStringLiteral("0080"));
    EXPECT_EQ(page.kizu_peek_odd->Text(), QStringLiteral("0033"));
    EXPECT_EQ(page.read_x_evn->Text(), QStringLiteral("0200"));

    op.Click(page.kizu_sel->Button(1));
    ASSERT_TRUE(after(2));
    // The cursor is set from the odd read-out: X 0100 and Y 0080 go out in the third command.
    op.Click(page.xy_set);
    ASSERT_TRUE(after(3));
    op.Click(page.cur_step->Button(3));  // 10: no command
    // With a step of 10 the cursor goes down from Y 0x80 to 0x8A (128 + 10 = 138).
    op.Click(page.kizu_down);
    ASSERT_TRUE(after(4));
    op.Click(page.kizu_save);
    ASSERT_TRUE(after(5));
    // The read after the save shows the moved Y, 008A.
    op.Click(page.kizu_read);
    ASSERT_TRUE(after(6));
    EXPECT_EQ(page.read_y_odd->Text(), QStringLiteral("008A"));
    op.Exit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 5000));

    const std::vector<std::vector<std::uint8_t>> expected = {
        Payload({0x31, 0x36, 0x0C}),
        Payload({0x21, 0x36, 0x01, 0x01}),
        Payload({0x21, 0x36, 0x01, 0x02, 0x01, 0x00, 0x00, 0x80}),
        Payload({0x21, 0x36, 0x01, 0x02, 0x01, 0x00, 0x00, 0x8A}),
        Payload({0x21, 0x36, 0x02}),
        Payload({0x31, 0x36, 0x0C}),
    };
    EXPECT_EQ(camsim.Commands(), expected);
    EXPECT_TRUE(op.Fixture().dialogs.Calls().isEmpty());
}

// A file that cannot be opened reads as empty, so a missing copy fails the comparison instead of
// the test stopping here.
QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The factory's daily work: an image copied from one camera into a file, and from the file
// into the next camera, whose EEPROM then holds what the first one held.
TEST(EndToEnd, EepromImageGoesFromOneCameraThroughAFileIntoTheNext) {
    QTemporaryDir dir;
    QByteArray source;
    // 256 text lines, one per address: "210C", the address and a data word in four hex digits
    // each, zeros, then CR LF. The data is (a * 0x3D1B + 0x0F00) kept to 16 bits; address 1 holds
    // 0x4C1B.
    for (int a = 0; a < 256; ++a) {
        source += QString::asprintf("210C%04X%04X000000000000000000\r\n", a,
                                    (a * 0x3D1B + 0x0F00) & 0xFFFF)
                      .toLatin1();
    }
    {
        // The block closes the file, so its contents are written out before camsim loads it.
        QFile f(dir.filePath("source.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(source);
    }
    // One copy by an operator on the Data Write page, every file dialog answered copy.dat.
    const auto copy = [&](const CamsimProcess& camera, ui::Button* pages::DataWritePage::*button) {
        Operator op(camera, 1);
        op.Fixture().dialogs.SetDefaultFileName(dir.filePath("copy.dat"));
        ASSERT_TRUE(op.WaitConnected());
        pages::DataWritePage& page = op.Window().DataWrite();
        op.Click(page.*button);
        // A copy may take up to 20 seconds; complete2 appears when it has finished.
        ASSERT_TRUE(QTest::qWaitFor([&] { return op.Idle() && page.complete2->Visible(); }, 20000));
    };

    CamsimProcess first({"--load-dsp", dir.filePath("source.dat")});
    ASSERT_FALSE(first.Path().isEmpty());
    // Copying from the camera to the file must give back source.dat byte for byte.
    copy(first, &pages::DataWritePage::CtopOK2);
    EXPECT_EQ(Contents(dir.filePath("copy.dat")), source);

    CamsimProcess next({"--save-dsp", dir.filePath("next.dat")});
    ASSERT_FALSE(next.Path().isEmpty());
    copy(next, &pages::DataWritePage::ptocOk2);
    // next.dat is compared only after camsim has ended, once its input is closed.
    next.Process().closeWriteChannel();
    ASSERT_TRUE(next.Process().waitForFinished(5000));
    EXPECT_EQ(next.Process().exitCode(), 0);
    EXPECT_EQ(Contents(dir.filePath("next.dat")), source);
}

TEST(EndToEnd, DebugPageReadsWritesPressesAndSends) {
    CamsimProcess camsim({"--set", "reg.35=0x012C", "--set", "reg.10=0x0A0B"});
    ASSERT_FALSE(camsim.Path().isEmpty());
    Operator op(camsim, 2);
    pages::DebugPage& debug = op.Window().Debug();
    // Here the count must equal n exactly, so an unexpected extra command fails the wait.
    auto done = [&](std::size_t n) {
        return QTest::qWaitFor([&] { return op.Idle() && camsim.Commands().size() == n; }, 5000);
    };
    ASSERT_TRUE(op.WaitConnected());

    // Picking address 0x35 reads that register, and 012C is shown.
    debug.DspAdr->setCurrentIndex(0x35);  // as the operator picks the item
    ASSERT_TRUE(done(1));
    EXPECT_EQ(debug.DspData->Text(), QStringLiteral("012C"));

    // Typing the new data writes it at once, as the second command.
    op.TypeOver(debug.DspData, "0150");
    ASSERT_TRUE(done(2));
    op.Click(debug.push_enter);
    ASSERT_TRUE(done(3));

    // The typed hexadecimal bytes go out unchanged: 31 0A 10 is the fourth command.
    op.TypeOver(debug.SendBuffer, "31 0A 10");
    op.Click(debug.RamSend);
    ASSERT_TRUE(done(4));
    // The reply kind is still the push switch's: the value is not shown.
    EXPECT_EQ(debug.DspData->Text(), QStringLiteral("0150"));

    op.Exit();
    // The window is checked at once after Exit, with no wait.
    EXPECT_FALSE(op.Window().isVisible());
    EXPECT_FALSE(op.Window().Comm1().IsOpen());
    const std::vector<std::vector<std::uint8_t>> expected = {
        Payload({0x31, 0x0A, 0x35}), Payload({0x21, 0x0A, 0x35, 0x01, 0x50}),
        Payload({0x21, 0x32, 0x04}), Payload({0x31, 0x0A, 0x10})};
    EXPECT_EQ(camsim.Commands(), expected);
    EXPECT_TRUE(op.Fixture().dialogs.Calls().isEmpty());
}

TEST(EndToEnd, ExitEndsARamRepeatLoop) {
    CamsimProcess camsim({"--set", "ram.EE00=0x5A"});
    ASSERT_FALSE(camsim.Path().isEmpty());
    // Mode -1 is used for this window.
    Operator op(camsim, -1);
    pages::RamDisplayPage& ram = op.Window().RamDisplay();
    ASSERT_TRUE(op.WaitConnected());
    op.ClickTab(trans::kPageRamDisplay);
    // The tab is checked first, so the counting below starts on the RAM Display page.
    ASSERT_EQ(op.Window().PageControl1().ActivePageIndex(), trans::kPageRamDisplay);
    // Commands sent before the loop starts are left out of the checks below.
    const std::size_t before = camsim.Commands().size();

    op.Click(ram.RamRepeat);
    ram.RamCount->SetText("20");
    // At least 48 further commands show the repeat loop has gone round for a while.
    ASSERT_TRUE(QTest::qWaitFor([&] { return camsim.Commands().size() >= before + 48; }, 10000));
    // The dump's first line begins with the byte camsim holds at EE00.
    EXPECT_TRUE(ram.Memo1->Lines().value(0).startsWith("5A "));
    EXPECT_TRUE(op.Window().isVisible());

    op.Exit();
    EXPECT_FALSE(op.Window().isVisible());
    EXPECT_FALSE(op.Window().Comm1().IsOpen());
    // Byte 1 of every command since the loop began is 0x0D: Exit sent nothing else.
    for (std::size_t i = before; i < camsim.Commands().size(); ++i)
        EXPECT_EQ(camsim.Commands()[i][1], 0x0D) << "only RAM reads went out";
    // camsim keeps serving after the tool has closed its port.
    EXPECT_EQ(camsim.Process().state(), QProcess::Running);
    EXPECT_TRUE(op.Fixture().dialogs.Calls().isEmpty());
}

}  // namespace
