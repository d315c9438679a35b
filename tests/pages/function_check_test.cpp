// The function check against the Debug page's push switches on a fake host: the script's
// presses, the Shutter skip, the EXT SYNC step that may press nothing, the end of the
// sequence, and the buttons that do nothing.
#include "pages/function_check.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "pages/debug.h"
#include "tests/pages/fake_page_host.h"

namespace {

class FakeSelections : public pages::FunctionCheckSelections {
  public:
    int ShutterUseIndex() const override { return shutter; }
    int ExtSyncUseIndex() const override { return ext_sync; }
    int shutter = -1;
    int ext_sync = -1;
};

class FunctionCheckTest : public ::testing::Test {
  protected:
    // As a layout that shows the group and enables "Next".
    FunctionCheckTest() {
        fun_next->SetEnabled(true);
        fun_cancel->SetEnabled(false);
    }

    // One "Next" with the camera answering in time; returns the switch pressed, or 'none'.
    char Next() {
        const std::size_t before = host.sent.size();
        fun_next->click();
        if (host.sent.size() == before)
            return '-';
        host.Reply({0xA0});
        static const std::map<std::uint8_t, char> kKeys = {
            {0, 'R'}, {1, 'L'}, {2, 'D'}, {3, 'U'}, {4, 'E'}};
        return kKeys.at(host.sent.back().payload[2]);
    }
    // Runs the sequence out and enables "Next" again, as the layout has it.
    void Restart() {
        while (check.Step() != 0)
            Next();
        fun_next->SetEnabled(true);
    }
    std::string Run(int presses) {
        std::string keys;
        for (int i = 0; i < presses; ++i)
            keys += Next();
        return keys;
    }

    QWidget sheet;
    testsupport::FakePageHost host;
    FakeSelections selections;
    pages::DebugPage debug{&sheet, host};
    ui::Button* function_chk =
        new ui::Button(&sheet, "function_chk", {0, 0, 80, 20}, "Function Check");
    ui::Button* fun_next = new ui::Button(&sheet, "fun_next", {0, 30, 80, 20}, "Next");
    ui::Button* fun_cancel = new ui::Button(&sheet, "fun_cancel", {0, 60, 80, 20}, "Cancel");
    pages::FunctionCheck check{function_chk, fun_next,
                               fun_cancel,   [this](trans::PushSwitch key) { debug.Press(key); },
                               selections,   host};
};

// The whole script, one letter a step from step 0 (Enter, Up, Down, Left, Right), with the
// shutter in use and EXT SYNC in use; counted out by hand from the sequence's description.
const std::string kScript = std::string("E") + "D" + std::string(11, 'R') + "D" + "E"  // 0-14
                            + "D"                                                      // 15
                            + std::string(16, 'R') + "D"                               // 16-32
                            + "RRRR" + "LLLL" + "DDD" + "RR" + "D"                     // 33-46
                            + "RRRR" + "LLLL" + "U" + "R" + "U" + "E" + "R" + "E"      // 47-60
                            + "RRRR" + "LLLL" + "D" + "E"                              // 61-70
                            + "R" + "D" + "RR" + "D" + "RR" + "D" + "R" + "E"          // 71-80
                            + "RRR" + "D" + "E" + "RR" + "D" + "D" + "E"               // 81-90
                            + "RRD" + "RRD" + "RRD" + "RRD" + "RRD" + "RRD" + "RRD"    // 91-111
                            + "E" + "D" + "R" + "E"                                    // 112-115
                            + std::string(10, 'R') + std::string(10, 'L')              // 116-135
                            + "D" + "E" + "R" + "D" + "R";                             // 136-140

TEST_F(FunctionCheckTest, ScriptPressesTheSwitchesInOrder) {
    ASSERT_EQ(kScript.size(), 141u);
    struct Case {
        int shutter, ext_sync;
        std::string presses;
    };
    std::string without_ext_sync = kScript;
    without_ext_sync[89] = '-';
    const Case cases[] = {
        {0, 0, kScript},
        {-1, 1, without_ext_sync},
        {-1, -1, without_ext_sync},
        // Shutter "No use": step 15 is followed by step 33.
        {1, 0, kScript.substr(0, 16) + kScript.substr(33)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shutter " << c.shutter << ", ext sync " << c.ext_sync);
        Restart();
        selections.shutter = c.shutter;
        selections.ext_sync = c.ext_sync;
        EXPECT_EQ(Run(static_cast<int>(c.presses.size())), c.presses);
        EXPECT_EQ(check.Step(), 141);
        EXPECT_TRUE(host.page_control_enabled);
    }
}

TEST_F(FunctionCheckTest, ShutterNoUseSkipsToStep33) {
    struct Case {
        int shutter;
        std::string after_15;  // the presses of the next four steps
    };
    for (const Case& c : {Case{1, "RRRR"}, Case{0, "RRRR"}, Case{-1, "RRRR"}}) {
        SCOPED_TRACE(c.shutter);
        selections.shutter = c.shutter;
        Restart();
        Run(16);
        EXPECT_EQ(check.Step(), c.shutter == 1 ? 33 : 16);
        EXPECT_EQ(Run(4), c.after_15);
        if (c.shutter == 1) {
            EXPECT_EQ(Run(4), "LLLL") << "steps 37 to 40";
        }
    }
}

TEST_F(FunctionCheckTest, Step89PressesDownOnlyWithExtSyncInUse) {
    for (int ext_sync : {0, 1, -1}) {
        SCOPED_TRACE(ext_sync);
        Restart();
        selections.ext_sync = ext_sync;
        Run(89);
        EXPECT_EQ(Next(), ext_sync == 0 ? 'D' : '-');
        EXPECT_EQ(check.Step(), 90) << "the step counts all the same";
    }
}

TEST_F(FunctionCheckTest, PressAfterTheLastStepEndsTheSequence) {
    fun_cancel->SetEnabled(true);
    function_chk->SetEnabled(false);
    Run(140);
    EXPECT_EQ(Next(), 'R') << "the 141st press performs step 140";
    EXPECT_TRUE(fun_next->Enabled());

    EXPECT_EQ(Next(), '-') << "the 142nd press sends nothing";
    EXPECT_EQ(check.Step(), 0);
    EXPECT_FALSE(fun_next->Enabled());
    EXPECT_FALSE(fun_cancel->Enabled());
    EXPECT_TRUE(function_chk->Enabled());
}

TEST_F(FunctionCheckTest, PressBeforeTheReplyIsLostButCounted) {
    fun_next->click();
    fun_next->click();
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(check.Step(), 2);
    EXPECT_TRUE(host.page_control_enabled);
}

TEST_F(FunctionCheckTest, FunctionCheckAndCancelChangeNothing) {
    Run(3);
    function_chk->click();
    fun_cancel->click();
    EXPECT_EQ(check.Step(), 3);
    EXPECT_EQ(host.sent.size(), 3u);
    EXPECT_TRUE(fun_next->Enabled());
    EXPECT_FALSE(fun_cancel->Enabled());
    EXPECT_TRUE(function_chk->Enabled());
}

}  // namespace
