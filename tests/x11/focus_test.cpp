// Where the keyboard focus goes on a real desktop, with keys and clicks through the X server:
// never by itself onto a control that acts on Space, Return or an arrow, back to the control
// the operator acted on after a command, a dialog or a loop, and at start on a harmless control
// drawn with its focus mark.
#include <QCheckBox>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/layout.h"
#include "pages/data_write.h"
#include "pages/menu2.h"
#include "pages/ram_display.h"
#include "tests/x11/x11_window.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/radio_group.h"

namespace {

using testsupport::X11WindowFixture;

class StartFocusTest : public ::testing::TestWithParam<int>, public X11WindowFixture {};

// Every layout starts on a control that does nothing on Space, with its focus mark; a Space
// right after connecting sends nothing and ends nothing.
TEST_P(StartFocusTest, StartsOnAHarmlessControlWithItsMark) {
    app::Tvamof& w = OpenOnCamera(GetParam());
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000));
    QWidget* focus = QApplication::focusWidget();
    EXPECT_FALSE(ui::FocusGuard::Acts(focus)) << focus->objectName().toStdString();
    EXPECT_TRUE(w.testAttribute(Qt::WA_KeyboardFocusChange)) << "no focus mark";
    camera->ClearRecords();
    Keys({"space"});
    EXPECT_FALSE(w.Ended());
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(ActingFocused(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Layouts, StartFocusTest,
                         ::testing::Values(app::kModeApplication, app::kModeAdjust, app::kModeDebug,
                                           app::kModeNone));

class FocusTest : public ::testing::Test, public X11WindowFixture {
  protected:
    QTemporaryDir folder;
};

// A copy started through the file dialog leaves the focus on its own button, never on Exit;
// PC->Camera through the dialog gives it to "Same File Name", also on that path.
TEST_F(FocusTest, AfterACopyThroughTheDialogTheFocusIsOnTheCopysOwnControl) {
    app::Tvamof& w = OpenOnCamera(app::kModeAdjust);
    pages::DataWritePage& page = w.DataWrite();
    const QString file = folder.filePath(QStringLiteral("camera.dat"));
    const std::size_t from = focused.size();

    AnswerFileDialog(file);
    Click(page.CtopOK2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.complete2->isVisible() && Idle(); }, 30000))
        << Diagnosis() << " modal " << (QApplication::activeModalWidget() != nullptr) << " file "
        << QFile::exists(file) << " Copyfname2 " << page.Copyfname2->Caption().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == page.CtopOK2; }, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nowhere");
    for (const std::string& name : ActingFocused(from))
        EXPECT_EQ(name, "CtopOK2");

    const std::size_t before_write = focused.size();
    AnswerFileDialog(file);
    Click(page.ptocOk2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.complete2->isVisible() && Idle(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == page.Same; }, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nowhere");
    for (const std::string& name : ActingFocused(before_write))
        EXPECT_TRUE(name == "ptocOk2" || name == "Same") << name;
    EXPECT_FALSE(w.Ended());
}

// The AWC trigger disables itself for its time: the focus does not wander to MIRROR, where a
// Down would write MIRROR ON, and comes back to AWC.
TEST_F(FocusTest, TheAwcTriggerKeepsTheFocusOffMirror) {
    app::Tvamof& w = OpenOnCamera(app::kModeApplication);
    pages::Menu2Page& menu = w.Menu2();
    w.SetActivePage(trans::kPageMenu2);
    Click(menu.wb_sel->Button(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.awc_trg->isVisible() && Idle(); }, 5000))
        << menu.wb_sel->ItemIndex() << " " << Diagnosis();
    Click(menu.awc_trg);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.awc_trg->isEnabled(); }, 5000));
    Keys({"Down"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.awc_trg->isEnabled() && Idle(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == menu.awc_trg; }, 5000));
    EXPECT_EQ(camera->Access([](sim::Camera& c) { return c.state().menu2.mirror; }), 0);
    for (const std::string& name : ActingFocused())
        EXPECT_TRUE(name.rfind("mirror", 0) != 0 && name != "Exitbtn") << name;
}

// Tab into a radio group lands on its checked item; arrows on a button move nothing.
TEST_F(FocusTest, TabLandsOnTheCheckedItemAndArrowsStayOnAButton) {
    app::Tvamof& w = OpenOnCamera(app::kModeApplication);
    w.SetActivePage(trans::kPageMenu2);
    for (int i = 0; i < 30; ++i) {
        Keys({"Tab"});
        auto* item = qobject_cast<QRadioButton*>(QApplication::focusWidget());
        if (item != nullptr) {
            EXPECT_TRUE(item->isChecked()) << item->objectName().toStdString();
        }
    }
    pages::Menu2Page& menu = w.Menu2();
    Click(menu.menu2_preset);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 5000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::focusWidget() == menu.menu2_preset; }, 5000));
    camera->ClearRecords();
    Keys({"Left", "Left", "Up", "Right", "Down"});
    EXPECT_EQ(QApplication::focusWidget(), menu.menu2_preset);
    EXPECT_TRUE(Commands().empty());
}

// Space on Repeat during the RAM Display loop unticks it and the focus stays on Repeat while
// the dump under way ends; a second Space ticks it again and ends nothing.
TEST_F(FocusTest, SpaceOnRepeatDuringTheLoopStaysOnRepeat) {
    app::Tvamof& w = OpenOnCamera(app::kModeNone);
    pages::RamDisplayPage& ram = w.RamDisplay();
    w.SetActivePage(trans::kPageRamDisplay);
    Click(ram.RamRepeat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ram.RamRepeat->Checked(); }, 5000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::focusWidget() == ram.RamRepeat; }, 5000));
    const std::size_t from = focused.size();
    camera->ClearRecords();
    ram.RamCount->SetText(QStringLiteral("20"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Commands().size() >= 2 * 16; }, 20000)) << Diagnosis();

    Keys({"space"});
    EXPECT_FALSE(ram.RamRepeat->Checked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 10000)) << Diagnosis();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == ram.RamRepeat; }, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nowhere");
    Keys({"space"});
    EXPECT_TRUE(ram.RamRepeat->Checked());
    EXPECT_FALSE(w.Ended());
    for (const std::string& name : ActingFocused(from))
        EXPECT_EQ(name, "RamRepeat");
}

// An accepted service code hides the password box that had the focus: the focus goes to a
// harmless control, never Exit, and a Space after it ends nothing.
TEST_F(FocusTest, AnAcceptedServiceCodeLeavesTheFocusOnAHarmlessControl) {
    app::Tvamof& w = OpenOnCamera(app::kModeAdjust);
    auto* title = w.findChild<QWidget*>(QStringLiteral("Label8"));
    auto* password = w.findChild<QWidget*>(QStringLiteral("password"));
    ASSERT_TRUE(title != nullptr && password != nullptr);
    Click(title, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == password; }, 5000));
    const std::size_t from = focused.size();
    Type(QStringLiteral("qzkw"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.PageControl1().TabVisible(trans::kPageDebug) && !password->isVisible(); },
        5000));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000));
    QWidget* focus = QApplication::focusWidget();
    EXPECT_FALSE(ui::FocusGuard::Acts(focus)) << focus->objectName().toStdString();
    camera->ClearRecords();
    Keys({"space"});
    EXPECT_FALSE(w.Ended());
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(ActingFocused(from), std::vector<std::string>{});
}

}  // namespace
