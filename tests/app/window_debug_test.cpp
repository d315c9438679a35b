// The Debug and RAM Display pages in the real window against the virtual camera: the bytes
// each control puts on the line, what the window shows of the camera's answers, and a Repeat
// loop that keeps a command in flight until the operator ends the program.
#include <QCheckBox>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "pages/adjust.h"
#include "pages/data_write.h"
#include "pages/debug.h"
#include "pages/function_check.h"
#include "pages/hex_box.h"
#include "pages/ram_display.h"
#include "tests/app/camera_fixture.h"
#include "transactions/sequencer.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/combo_box.h"
#include "ui/edit_box.h"
#include "ui/group_box.h"
#include "ui/memo.h"
#include "ui/page_control.h"
#include "ui/radio_group.h"
#include "ui/status_bar.h"

namespace {

using testsupport::CameraWindowFixture;
using testsupport::P;

class WindowDebugTest : public ::testing::Test, public CameraWindowFixture {
  protected:
    void ConnectIn(int mode) { Connect(mode); }
    pages::DebugPage& Debug() { return window->Debug(); }
    pages::RamDisplayPage& Ram() { return window->RamDisplay(); }

    bool WaitIdleWith(std::size_t commands) {
        return QTest::qWaitFor([&] { return Idle() && Commands().size() == commands; }, 5000);
    }
    void Type(ui::EditBox* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    // Connected without an operating mode, the RAM Display page on show.
    void OnRamDisplay() {
        ConnectIn(app::kModeNone);
        auto* tabs = window->PageControl1().tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(trans::kPageRamDisplay).center());
        ASSERT_EQ(window->PageControl1().ActivePageIndex(), trans::kPageRamDisplay);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 5000));
        camera->ClearRecords();
    }
};

TEST_F(WindowDebugTest, RegisterIsReadShownAndWrittenBack) {
    StartCamera();
    Camera([](sim::Camera& c) { c.state().dsp_registers[0x35] = 0x012C; });
    ConnectIn(app::kModeDebug);
    ASSERT_EQ(window->PageControl1().ActivePageIndex(), trans::kPageDebug);
    EXPECT_TRUE(Commands().empty()) << "entering the page reads nothing";

    Debug().DspAdr->setCurrentIndex(0x35);  // as the operator picks the item
    ASSERT_TRUE(WaitIdleWith(1));
    EXPECT_EQ(Commands()[0], P({0x31, 0x0A, 0x35}));
    EXPECT_EQ(Debug().DspData->Text(), QStringLiteral("012C"));

    Type(Debug().DspData, "0150");
    ASSERT_TRUE(WaitIdleWith(2)) << Diagnosis();
    EXPECT_EQ(Commands()[1], P({0x21, 0x0A, 0x35, 0x01, 0x50}));
    const auto reg =
        camera->Access([](const sim::Camera& c) { return c.state().dsp_registers[0x35]; });
    EXPECT_EQ(reg, 0x0150);
    EXPECT_TRUE(window->PageControl1().isEnabled());
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(WindowDebugTest, TabsGivenBackDuringAWriteDoNotOverwriteIt) {
    StartCamera();
    ConnectIn(app::kModeDebug);
    Debug().DspAdr->setCurrentIndex(0x20);
    ASSERT_TRUE(WaitIdleWith(1));
    Camera([](sim::Camera& c) { c.faults().delay = std::chrono::milliseconds(200); });
    Type(Debug().DspData, "1234");
    ASSERT_TRUE(window->PageControl1().isEnabled());
    ASSERT_TRUE(window->Link().CommandBusy);

    auto* tabs = window->PageControl1().tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(trans::kPageMenu1).center());
    EXPECT_EQ(CountBoxes("Page change ERROR.", "Comm error"), 1);
    ASSERT_TRUE(WaitIdleWith(2));
    EXPECT_EQ(Commands()[1], P({0x21, 0x0A, 0x20, 0x12, 0x34}));
    EXPECT_EQ(window->Link().T(0), 0x21) << "the held command is the write";
}

TEST_F(WindowDebugTest, ResetDuringARegisterReadIsRefusedAndTheReadIsShown) {
    StartCamera();
    Camera([](sim::Camera& c) {
        c.state().dsp_registers[0x20] = 0x4321;
        c.faults().delay = std::chrono::milliseconds(200);
    });
    ConnectIn(app::kModeDebug);
    Debug().DspAdr->setCurrentIndex(0x20);
    QTest::mouseClick(window->findChild<ui::Button*>("CameraReset"), Qt::LeftButton);
    EXPECT_EQ(window->StatusBar1().PanelText(1), QStringLiteral("Busy"));
    ASSERT_TRUE(WaitIdleWith(1));
    EXPECT_EQ(Debug().DspData->Text(), QStringLiteral("4321"));
}

TEST_F(WindowDebugTest, RefusedReadIsReportedAndChangesNoBox) {
    StartCamera();
    ConnectIn(app::kModeDebug);
    Camera([](sim::Camera& c) { c.faults().status.push_back({{0x31, 0x0A}, 0xE0, 1}); });
    Debug().DspAdr->setCurrentIndex(0x20);
    ASSERT_TRUE(WaitIdleWith(1));
    EXPECT_EQ(CountBoxes(" Error ", "ERR"), 1);
    EXPECT_EQ(Debug().DspData->Text(), QStringLiteral("Data"));

    // A refused push switch is not looked at: the next press goes out.
    Camera([](sim::Camera& c) { c.faults().status.push_back({{0x21, 0x32}, 0xE0, 1}); });
    QTest::mouseClick(Debug().push_left, Qt::LeftButton);
    ASSERT_TRUE(WaitIdleWith(2));
    QTest::mouseClick(Debug().push_left, Qt::LeftButton);
    ASSERT_TRUE(WaitIdleWith(3));
    EXPECT_EQ(CountBoxes(" Error ", "ERR"), 1);
}

// The camera refuses the read of the register or EEPROM word chosen: the Data box still shows
// the one read before it, and a spin over that value writes nothing. A value the operator then
// types is written, and the spin steps it.
TEST_F(WindowDebugTest, SpinOverTheValueOfAnotherRegisterOrWordWritesNothing) {
    using Bytes = std::vector<std::uint8_t>;
    using Words = std::pair<std::uint16_t, std::uint16_t>;
    struct Case {
        const char* what;
        std::function<void(int)> choose;  // register or word 10, then 11
        Bytes read_11, write_11;
        ui::EditBox* box;
        ui::SpinButton* spin;
        std::function<Words(const sim::Camera&)> stored;  // 10 and 11
    };
    const auto payload = [](Bytes bytes, Bytes value = {}) {
        bytes.insert(bytes.end(), value.begin(), value.end());
        testsupport::Payload p{};
        std::copy(bytes.begin(), bytes.end(), p.begin());
        return p;
    };
    StartCamera();
    Camera([](sim::Camera& c) {
        c.state().dsp_registers[0x10] = 0x0A0B;
        c.state().dsp_eeprom[0x0010] = 0x0A0B;
    });
    ConnectIn(app::kModeDebug);
    const std::vector<Case> cases = {
        {"DSP register",
         [&](int reg) { Debug().DspAdr->setCurrentIndex(reg); },
         {0x31, 0x0A, 0x11},
         {0x21, 0x0A, 0x11},
         Debug().DspData,
         Debug().DspDatSpin,
         [](const sim::Camera& c) {
             return Words(c.state().dsp_registers[0x10], c.state().dsp_registers[0x11]);
         }},
        {"DSP EEPROM word",
         [&](int a) { Debug().eepadr->SetText(pages::WordText(a)); },
         {0x31, 0x0C, 0x00, 0x11},
         {0x21, 0x0C, 0x00, 0x11},
         Debug().Eepdata,
         Debug().SpinEepdat,
         [](const sim::Camera& c) {
             return Words(c.state().dsp_eeprom[0x0010], c.state().dsp_eeprom[0x0011]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camera->ClearRecords();
        c.choose(0x10);
        ASSERT_TRUE(WaitIdleWith(1));
        ASSERT_EQ(c.box->Text(), QStringLiteral("0A0B"));
        Camera([&](sim::Camera& cam) { cam.faults().status.push_back({c.read_11, 0xE0, 1}); });
        c.choose(0x11);
        ASSERT_TRUE(WaitIdleWith(2));
        EXPECT_EQ(Commands()[1], payload(c.read_11));
        EXPECT_EQ(c.box->Text(), QStringLiteral("0A0B"));

        QTest::mouseClick(c.spin->UpButton(), Qt::LeftButton);
        EXPECT_FALSE(window->Link().CommandBusy) << "nothing went out";
        EXPECT_EQ(c.box->Text(), QStringLiteral("0A0B"));

        Type(c.box, "0100");
        ASSERT_TRUE(WaitIdleWith(3));
        EXPECT_EQ(Commands()[2], payload(c.write_11, {0x01, 0x00}));
        QTest::mouseClick(c.spin->UpButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitIdleWith(4));
        EXPECT_EQ(Commands()[3], payload(c.write_11, {0x01, 0x01}));
        EXPECT_EQ(camera->Access(c.stored), Words(0x0A0B, 0x0101));
    }
    EXPECT_EQ(CountBoxes(" Error ", "ERR"), 2);
}

TEST_F(WindowDebugTest, EepromWordsSpinsPushSwitchesAndTheCommandLine) {
    StartCamera();
    Camera([](sim::Camera& c) {
        c.state().dsp_eeprom[0x00FF] = 0xBEEF;
        c.state().dsp_registers[0x10] = 0x0A0B;
    });
    ConnectIn(app::kModeDebug);

    Debug().eepadr->SetText("0100");
    ASSERT_TRUE(WaitIdleWith(1));
    QTest::mouseClick(Debug().eepadrspin->DownButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdleWith(2));
    EXPECT_EQ(Commands()[1], P({0x31, 0x0C, 0x00, 0xFF}));
    EXPECT_EQ(Debug().Eepdata->Text(), QStringLiteral("BEEF"));

    QTest::mouseClick(Debug().SpinEepdat->UpButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdleWith(3));
    EXPECT_EQ(Commands()[2], P({0x21, 0x0C, 0x00, 0xFF, 0xBE, 0xF0}));

    QTest::mouseClick(Debug().push_up, Qt::LeftButton);
    EXPECT_EQ(window->Trans().TransMode, trans::kModeSingle);
    ASSERT_TRUE(WaitIdleWith(4));
    const auto pushes =
        camera->Access([](const sim::Camera& c) { return c.state().push_switches; });
    EXPECT_EQ(pushes, std::vector<std::uint8_t>{0x03});

    // A register read typed on the command line fills DspData once a register command has
    // set the reply kind.
    Debug().DspAdr->setCurrentIndex(0x01);
    ASSERT_TRUE(WaitIdleWith(5));
    Type(Debug().SendBuffer, "31 0A 10");
    QTest::mouseClick(Debug().RamSend, Qt::LeftButton);
    ASSERT_TRUE(WaitIdleWith(6));
    EXPECT_EQ(Commands()[5], P({0x31, 0x0A, 0x10}));
    EXPECT_EQ(Debug().DspData->Text(), QStringLiteral("0A0B"));
    EXPECT_EQ(Commands().size(), 6u) << "the reply was not written back";
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(WindowDebugTest, RamDumpAndAreaSamplesShowTheCameraMemory) {
    StartCamera();
    Camera([](sim::Camera& c) {
        for (int a = 0; a < 0x20; ++a)
            c.state().ram[0xEE00 + a] = static_cast<std::uint8_t>(0xA0 + a);
        for (std::size_t i = 0; i < sim::kAreaSampleCount; ++i)
            c.state().area_samples[i] = static_cast<std::uint16_t>(0x1000 + i);
    });
    OnRamDisplay();

    Ram().RamCount->SetText("20");
    ASSERT_TRUE(WaitIdleWith(16)) << Diagnosis();
    const QStringList lines = Ram().Memo1->Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF "));
    EXPECT_EQ(Ram().RdAdr->Lines(), QStringList({"EE00", "EE10"}));

    camera->ClearRecords();
    QTest::mouseClick(Ram().samp, Qt::LeftButton);
    ASSERT_TRUE(WaitIdleWith(48));
    EXPECT_EQ(Commands()[47], P({0x31, 0x35, 0x2F}));
    ASSERT_EQ(Ram().Memo1->Lines().size(), 6);
    EXPECT_EQ(Ram().Memo1->Lines()[5], QStringLiteral("1028 1029 102A 102B 102C 102D 102E 102F "));

    camera->ClearRecords();
    Ram().ramAdrwr->SetText("EE01");
    Ram().ram_send_buff->SetText("5A");
    QTest::mouseClick(Ram().btn_ram_w, Qt::LeftButton);
    ASSERT_TRUE(WaitIdleWith(1));
    EXPECT_EQ(Commands()[0], P({0x21, 0x0D, 0xEE, 0x01, 0x5A}));
    const auto byte = camera->Access([](const sim::Camera& c) { return c.state().ram[0xEE01]; });
    EXPECT_EQ(byte, 0x5A);
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

// A Repeat loop is stopped where it was started: while it runs, its check box alone takes the
// operator's click at its place on the page (the tabs and every other control stay out of
// reach); unticked, the loop ends once the dump under way is shown, and the box is back in its
// place on the page.
TEST_F(WindowDebugTest, RepeatAloneStaysWithinReachAndUntickedEndsItsLoop) {
    StartCamera();
    OnRamDisplay();
    ui::CheckBox* repeat = Ram().RamRepeat;
    QWidget* home = repeat->parentWidget();
    const QRect place = repeat->geometry();
    const QPoint inside = repeat->mapTo(window.get(), QPoint(6, place.height() / 2));
    QTest::mouseClick(repeat, Qt::LeftButton);
    ASSERT_TRUE(repeat->Checked());
    Ram().RamCount->SetText("20");
    ASSERT_TRUE(WaitForCommands(2 * 16)) << "two cycles; " << Diagnosis();

    EXPECT_FALSE(window->PageControl1().isEnabled());
    EXPECT_EQ(window->childAt(inside), repeat) << "the box is not where the operator sees it";
    EXPECT_TRUE(ui::OperatorCanReach(repeat));
    for (const QWidget* other :
         {static_cast<QWidget*>(Ram().ramAdr), static_cast<QWidget*>(Ram().samp),
          static_cast<QWidget*>(Ram().btn_ram_w),
          static_cast<QWidget*>(window->PageControl1().tabBar())})
        EXPECT_FALSE(ui::OperatorCanReach(other)) << other->objectName().toStdString();

    QTest::mouseClick(window->childAt(inside), Qt::LeftButton);
    EXPECT_FALSE(repeat->Checked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 5000)) << Diagnosis();
    EXPECT_EQ(Commands().size() % 16, 0U) << "the dump under way ran to its end";
    EXPECT_EQ(Ram().Memo1->Lines().size(), 2);
    EXPECT_EQ(repeat->parentWidget(), home);
    EXPECT_EQ(repeat->geometry(), place);
    EXPECT_TRUE(ui::OperatorCanReach(Ram().ramAdr));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

// Escape stops a Repeat loop, of dumps or of area samples, as unticking Repeat does: the cycle
// under way is shown whole, and the program goes on.
TEST_F(WindowDebugTest, EscapeEndsARepeatLoop) {
    StartCamera();
    OnRamDisplay();
    ui::CheckBox* repeat = Ram().RamRepeat;
    struct Loop {
        const char* what;
        std::function<void()> start;
        std::size_t cycle;  // commands
    };
    const Loop loops[] = {
        {"dumps", [&] { Ram().RamCount->SetText("20"); }, 16},
        {"area samples", [&] { QTest::mouseClick(Ram().samp, Qt::LeftButton); }, 48},
    };
    for (const auto& [what, start, cycle] : loops) {
        SCOPED_TRACE(what);
        camera->ClearRecords();
        repeat->SetChecked(true);
        start();
        ASSERT_TRUE(WaitForCommands(2 * 48)) << Diagnosis();
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_FALSE(repeat->Checked());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 10000)) << Diagnosis();
        EXPECT_EQ(Commands().size() % cycle, 0U) << "the cycle under way ran to its end";
        EXPECT_FALSE(window->Ended());
    }
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(WindowDebugTest, ExitAndCloseBoxEndARepeatLoop) {
    for (const bool close_box : {false, true}) {
        SCOPED_TRACE(close_box ? "close box" : "Exit");
        StartCamera();
        OnRamDisplay();
        Ram().RamRepeat->SetChecked(true);
        Ram().RamCount->SetText("20");
        ASSERT_TRUE(WaitForCommands(3 * 16)) << "three cycles";
        EXPECT_EQ(window->Trans().TransMode, trans::kModeTransfer);
        EXPECT_TRUE(window->Link().CommandBusy);

        if (close_box)
            window->close();
        else
            QTest::mouseClick(window->findChild<ui::Button*>("Exitbtn"), Qt::LeftButton);
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->Comm1().IsOpen());
        const std::size_t sent = Commands().size();
        QTest::qWait(50);  // nothing more goes out once the port is closed
        EXPECT_LE(Commands().size(), sent + 1);
        EXPECT_TRUE(dialogs.Calls().isEmpty());
        window.reset();
    }
}

// The function check on the Data Write page: hidden in the layout, it presses the camera's
// switches through the Debug page once a layout shows it, and follows the Adjust page's Shutter
// use.
TEST_F(WindowDebugTest, FunctionCheckPressesTheSwitchesFromTheDataWritePage) {
    StartCamera();
    ConnectIn(app::kModeAdjust);
    pages::DataWritePage& page = window->DataWrite();
    EXPECT_FALSE(page.GroupBox11->Visible());
    EXPECT_FALSE(page.fun_next->Enabled());

    // Shutter "No use" on the Adjust page (its box is hidden; set as a layout showing it would).
    window->Adjust().shut_disp_sel->SetItemIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 5000));
    camera->ClearRecords();

    page.GroupBox11->SetVisible(true);
    page.fun_next->SetEnabled(true);
    for (std::size_t n = 1; n <= 16; ++n) {
        QTest::mouseClick(page.fun_next, Qt::LeftButton);
        ASSERT_TRUE(WaitIdleWith(n)) << n;
    }
    EXPECT_EQ(Commands()[0], P({0x21, 0x32, 0x04}));
    EXPECT_EQ(Commands()[15], P({0x21, 0x32, 0x02}));
    EXPECT_EQ(window->FunctionCheck().Step(), 33);
    EXPECT_TRUE(window->PageControl1().isEnabled());
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

}  // namespace
