// The window without a camera: the layout of each operating mode, the service access code,
// and the ways out. Both ports point at devices that do not exist.
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPalette>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/app/window_fixture.h"
#include "transactions/sequencer.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/label.h"
#include "ui/page_control.h"
#include "ui/readable.h"
#include "ui/status_bar.h"
#include "ui/timer.h"

namespace {

using testsupport::WindowFixture;

template <class T>
T* Find(QWidget& window, const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name));
}

class OfflineWindowTest : public ::testing::Test, public WindowFixture {
  protected:
    void SetUp() override { PointPorts({}); }
};

TEST_F(OfflineWindowTest, EachOperatingModeShowsItsTabsAndButtons) {
    struct Case {
        int mode;
        std::array<bool, 7> tabs;
        int active;
        bool exit_shown;
        bool reset_shown;
    };
    const Case cases[] = {
        {0, {false, false, false, false, false, true, true}, 5, false, false},
        {1, {true, true, false, false, false, false, false}, 0, true, false},
        {2, {true, true, true, true, false, true, true}, 2, true, true},
        {-1, {true, true, true, true, true, true, true}, 6, true, false},
    };
    for (const Case& c : cases) {
        app::Tvamof& w = Open(c.mode);
        for (int page = 0; page < 7; ++page) {
            EXPECT_EQ(w.PageControl1().TabVisible(page), c.tabs[page]) << c.mode << " " << page;
        }
        EXPECT_EQ(w.PageControl1().ActivePageIndex(), c.active) << c.mode;
        EXPECT_EQ(Find<ui::Button>(w, "Exitbtn")->Visible(), c.exit_shown) << c.mode;
        EXPECT_EQ(Find<ui::Button>(w, "CameraReset")->Visible(), c.reset_shown) << c.mode;
        // Before the link is up only a strip shows and the tabs cannot be changed.
        EXPECT_EQ(w.size(), QSize(200, 20));
        EXPECT_FALSE(w.PageControl1().isEnabled());
        EXPECT_EQ(w.ShutterText(0), "0FF");
        EXPECT_EQ(w.ShutterText(15), "1/12000");
        window.reset();
    }
}

// What the operator reads keeps 4.5:1 between text and background, enabled and disabled: the
// disabled state is every page's while a command is in flight (a Repeat loop throughout), and
// the defect read-outs' for good. The displays are named; every other control of the window is
// held to the same. A progress bar's count is drawn twice: in Text over the empty groove (Base)
// and in HighlightedText over the filled chunk (Highlight).
TEST_F(OfflineWindowTest, EveryTextStaysReadableEnabledAndDisabled) {
    app::Tvamof& w = Open(-1);
    using TextOn = std::pair<QPalette::ColorRole, QPalette::ColorRole>;
    const auto text_on = [](const QWidget* widget) -> std::vector<TextOn> {
        if (qobject_cast<const QProgressBar*>(widget) != nullptr)
            return {{QPalette::Text, QPalette::Base},
                    {QPalette::HighlightedText, QPalette::Highlight}};
        const bool box = qobject_cast<const QLineEdit*>(widget) != nullptr ||
                         qobject_cast<const QAbstractScrollArea*>(widget) != nullptr;
        if (box)
            return {{QPalette::Text, QPalette::Base}};
        return {{widget->foregroundRole(), widget->backgroundRole()}};
    };
    const auto check = [&](const QWidget* widget) {
        for (const auto& [text, background] : text_on(widget)) {
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled}) {
                const QPalette& p = widget->palette();
                EXPECT_GE(ui::Contrast(p.color(group, text), p.color(group, background)),
                          ui::kReadableContrast)
                    << widget->objectName().toStdString()
                    << (group == QPalette::Active ? "" : " disabled") << ": "
                    << p.color(group, text).name().toStdString() << " on "
                    << p.color(group, background).name().toStdString();
            }
        }
    };
    const char* displays[] = {"RdAdr",         "Memo1",          "read_x_odd",   "read_y_odd",
                              "kizu_peek_odd", "read_x_evn",     "read_y_evn",   "kizu_peek_evn",
                              "Copyfname2",    "mep_copyfname",  "Copyfname",    "StatusBar1.0",
                              "StatusBar1.1",  "StatusBar1.2",   "StatusBar1.3", "ProgressBar1",
                              "ProgressBar3",  "mep_ProgressBar"};
    for (const char* name : displays) {
        const QWidget* display = Find<QWidget>(w, name);
        ASSERT_NE(display, nullptr) << name;
        check(display);
    }
    for (const QWidget* widget : w.findChildren<QWidget*>())
        check(widget);
}

TEST_F(OfflineWindowTest, MissingComOneShowsTheOpenErrorWithItsFullStop) {
    Open(0);
    ASSERT_GE(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls()[0].kind, ui::ScriptedDialogs::Kind::ErrorBox);
    EXPECT_EQ(dialogs.Calls()[0].text, QString::fromUtf8("オープンエラー ErrorCode = -1."));
    EXPECT_EQ(dialogs.Calls()[0].title, QStringLiteral("Camera Adjust"));
    EXPECT_EQ(window->StatusBar1().PanelText(0), QStringLiteral("COM1 - 9600bps"));
}

TEST_F(OfflineWindowTest, NoCameraOnEitherPortGivesUpAndCloses) {
    Open(0);
    QTRY_COMPARE_WITH_TIMEOUT(CountBoxes(" Serial Port not connected ", "Comm.ERR"), 1, 5000);
    EXPECT_EQ(CountBoxes(QString::fromUtf8("オープンエラー ErrorCode = -1.")), 2);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->Comm1().IsOpen());
    EXPECT_EQ(window->StatusBar1().PanelText(0), QStringLiteral("COM2 - 9600bps"));
}

// The connection timer keeps running while the open-error box of COM2, raised by the timer's
// own handler, waits for the operator: the give-up comes on time, inside that box.
TEST_F(OfflineWindowTest, GiveUpComesOnTimeWhileTheComTwoBoxIsOpen) {
    Open(0);  // COM1's box is answered at once
    bool gave_up_inside = false;
    ASSERT_TRUE(dialogs.WhileNextBoxOpen([&] {
        gave_up_inside = QTest::qWaitFor(
            [&] { return CountBoxes(" Serial Port not connected ", "Comm.ERR") == 1; }, 5000);
    }));
    ASSERT_GE(dialogs.Calls().size(), 3);
    EXPECT_EQ(dialogs.Calls()[1].text, QString::fromUtf8("オープンエラー ErrorCode = -1."));
    EXPECT_TRUE(gave_up_inside);
}

// The operator leaves COM1's open-error box (raised while the window is being built) open and
// answers the others: the give-up ends the program there and then. The box still open
// returns by itself, the window never shows, the port is closed and the timers are stopped.
TEST_F(OfflineWindowTest, GiveUpEndsTheProgramBeforeTheWindowWasShown) {
    bool released_by_test = false;
    QObject test_scope;
    dialogs.HoldNextBox([&] {
        // Should the end not close this box, the test does, later.
        QTimer::singleShot(10000, &test_scope, [&] {
            released_by_test = dialogs.BoxOpen();
            dialogs.Release();
        });
    });
    window = std::make_unique<app::Tvamof>(0, dialogs, devices, testsupport::FastIntervals());
    EXPECT_FALSE(released_by_test);
    EXPECT_EQ(CountBoxes(" Serial Port not connected ", "Comm.ERR"), 1);
    EXPECT_TRUE(window->Ended());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->Comm1().IsOpen());
    for (const char* name : {"SendTimer", "ReplyTimer", "Deadtimer", "awc_Timer"}) {
        EXPECT_FALSE(window->findChild<ui::Timer*>(QString::fromLatin1(name))->Enabled()) << name;
    }
}

// Started from the desktop menu there is no terminal: the give-up box says below its text
// which ports were tried and why, and the open-error box of the same failure, still open
// beneath it, closes first.
TEST_F(OfflineWindowTest, GiveUpBoxSaysWhatWasTriedAndNoErrorBoxStaysBeneathIt) {
    devices.SetNone(1, "auto",
                    "no camera answered on a USB serial adapter (/dev/ttyUSB0: no answer within "
                    "500 ms)");
    bool still_open_after_give_up = false;
    QObject test_scope;
    dialogs.HoldNextBox([&] {
        // The COM1 open-error box is held open; the give-up comes while it is.
        QTimer::singleShot(10000, &test_scope, [&] {
            still_open_after_give_up = dialogs.BoxOpen();
            dialogs.Release();
        });
    });
    window = std::make_unique<app::Tvamof>(0, dialogs, devices, testsupport::FastIntervals());
    EXPECT_FALSE(still_open_after_give_up);
    ASSERT_EQ(CountBoxes(" Serial Port not connected ", "Comm.ERR"), 1);
    const auto& give_up = dialogs.Calls().last();
    EXPECT_EQ(give_up.text, " Serial Port not connected ");
    EXPECT_EQ(give_up.details,
              "COM1 (auto): no camera answered on a USB serial adapter (/dev/ttyUSB0: no answer "
              "within 500 ms)\n"
              "COM2 (/nonexistent/com2): No such file or directory");
    EXPECT_EQ(give_up.open_beneath, 0);
    EXPECT_EQ(dialogs.Calls().first().kind, ui::ScriptedDialogs::Kind::ErrorBox)
        << "the port that cannot be opened still has its open-error box";
}

class ServiceAccessTest : public OfflineWindowTest {
  protected:
    void SetUp() override {
        OfflineWindowTest::SetUp();
        Open(1);  // Adjust: Data Write active, service tabs hidden
        label = Find<ui::Label>(*window, "Label8");
        password = Find<ui::EditBox>(*window, "password");
        pages = &window->PageControl1();
    }
    void DoubleClickTitle() { QTest::mouseDClick(label, Qt::LeftButton); }
    bool BoxShown() const { return password->Visible(); }
    bool ServiceTabsShown() const {
        return pages->TabVisible(trans::kPageDebug) && pages->TabVisible(trans::kPageCcdDefect);
    }

    ui::Label* label = nullptr;
    ui::EditBox* password = nullptr;
    ui::PageControl* pages = nullptr;
};

TEST_F(ServiceAccessTest, CodeTypedOverTheMaskRevealsTheServiceTabs) {
    DoubleClickTitle();
    ASSERT_TRUE(BoxShown());
    EXPECT_EQ(password->Text(), QStringLiteral("****"));
    QTest::keyClicks(password, "qzkw");
    EXPECT_TRUE(ServiceTabsShown());
    EXPECT_FALSE(BoxShown());
    EXPECT_EQ(pages->ActivePageIndex(), trans::kPageDataWrite);

    DoubleClickTitle();  // hides both again
    EXPECT_FALSE(pages->TabVisible(trans::kPageDebug));
    EXPECT_FALSE(pages->TabVisible(trans::kPageCcdDefect));
    EXPECT_EQ(pages->ActivePageIndex(), trans::kPageDataWrite);
}

TEST_F(ServiceAccessTest, CodeInFrontOfTheMaskIsAcceptedBehindItIsNot) {
    DoubleClickTitle();
    password->home(false);
    QTest::keyClicks(password, "QZKW");
    EXPECT_EQ(password->Text(), QStringLiteral("QZKW****"));
    EXPECT_TRUE(ServiceTabsShown());

    DoubleClickTitle();
    DoubleClickTitle();
    password->end(false);
    QTest::keyClicks(password, "qzkw");  // four rejected changes: the box closes
    EXPECT_FALSE(ServiceTabsShown());
    EXPECT_FALSE(BoxShown());
}

TEST_F(ServiceAccessTest, WrongCaseClosesTheBoxAfterFourRejectedChanges) {
    DoubleClickTitle();
    QTest::keyClicks(password, "Qzk");
    EXPECT_TRUE(BoxShown());
    QTest::keyClicks(password, "w");
    EXPECT_FALSE(BoxShown());
    EXPECT_FALSE(ServiceTabsShown());
}

TEST_F(ServiceAccessTest, EmptyingTheBoxIsNoAttempt) {
    DoubleClickTitle();
    QTest::keyClick(password, Qt::Key_Backspace);  // the selected mask is deleted: empty
    EXPECT_EQ(password->Text(), QString());
    QTest::keyClicks(password, "abc");  // three attempts
    EXPECT_TRUE(BoxShown());
    QTest::keyClick(password, Qt::Key_Backspace);  // the fourth rejected change
    EXPECT_FALSE(BoxShown());
}

TEST_F(ServiceAccessTest, DoubleClickActsOnlyOnTheDataWritePage) {
    pages->SetActivePageIndex(trans::kPageAdjust);
    DoubleClickTitle();
    EXPECT_FALSE(BoxShown());
    pages->SetActivePageIndex(trans::kPageDataWrite);
    DoubleClickTitle();
    EXPECT_TRUE(BoxShown());
    DoubleClickTitle();  // closes the box again
    EXPECT_FALSE(BoxShown());
}

TEST_F(ServiceAccessTest, HidingWorksEvenWhenOnlyTheDebugTabIsShown) {
    pages->SetTabVisible(trans::kPageDebug, true);
    DoubleClickTitle();
    EXPECT_FALSE(pages->TabVisible(trans::kPageDebug));
    EXPECT_FALSE(pages->TabVisible(trans::kPageCcdDefect));
    EXPECT_FALSE(BoxShown());
}

TEST_F(OfflineWindowTest, ExitClosesThePortAndTheWindow) {
    app::Tvamof& w = Open(1);
    Find<ui::Button>(w, "Exitbtn")->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Comm1().IsOpen());
}

}  // namespace
