// The CCD Defect page against a fake host, with the real sequencer routing its replies: the
// start state, what each control sends, the cursor moves and their wraps, the typed position,
// the read-out and "X,Y Set".
#include "pages/ccd_defect.h"

#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include <vector>

#include "tests/pages/fake_page_host.h"
#include "tests/pages/page_sequencer.h"

namespace {

namespace cmd = trans::cmd;
using Bytes = std::vector<std::uint8_t>;
using Msg = std::pair<std::string, std::string>;

// Each test gets a fresh sheet, fake host, page and sequencer, built in declaration order, so the
// sheet and host exist before the page that takes them and the sequencer is built last on the same
// host.
class CcdDefectTest : public ::testing::Test {
  protected:
    CcdDefectTest() {
        // Hooks the sequencer's end-of-transfer decoder to the page, so a reply passed through
        // camera.Answer reaches the page's read-out handling; without it a reply would end the
        // command but never fill the displays.
        camera.seq.decoders.trans_end_kizu = [this] { page.trans_end_kizu(); };
    }

    // Puts the fake link back where a page action may send: no command in flight, idle transfer
    // mode, and an empty send log, so the next check sees only the action under test.
    void Idle() {
        host.link.CommandBusy = 0;
        host.trans.TransMode = trans::kModeIdle;
        host.sent.clear();
    }

    // "Read" answered with the record of the examples.
    void ReadExampleRecord() {
        // The click sends the read; the answer carries six 16-bit words after its three header
        // bytes, high byte first: 0010, 0020, 0030, 0040, 0050 and 0060, which land in the
        // displays in the order of Displays().
        page.kizu_read->click();
        camera.Answer({0xA0, 0x36, 0x0C, 0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00, 0x50,
                       0x00, 0x60});
    }

    // The six read-out boxes in the order the read record fills them: the odd X, Y and peek first,
    // then the even ones.
    std::vector<ui::EditBox*> Displays() const {
        return {page.read_x_odd, page.read_y_odd, page.kizu_peek_odd,
                page.read_x_evn, page.read_y_evn, page.kizu_peek_evn};
    }
    QStringList DisplayTexts() const {
        QStringList texts;
        for (const ui::EditBox* d : Displays())
            texts << d->Text();
        return texts;
    }

    // Clicks the radio button instead of setting the index, so the group's handler runs as it does
    // for the operator.
    void Click(ui::RadioGroup* group, int item) { group->Button(item)->click(); }

    QWidget sheet;
    testsupport::FakePageHost host;
    pages::CcdDefectPage page{&sheet, host};
    testsupport::PageSequencer camera{host, trans::kPageCcdDefect};
};

// At start nothing is chosen or sent: the read-out boxes are disabled, read-only four-character
// fields at 0000, the two position edits are editable, the listed radio groups have no item
// chosen, and the step starts at its first item, 1.
TEST_F(CcdDefectTest, StartState) {
    for (const ui::EditBox* d : Displays()) {
        SCOPED_TRACE(d->objectName().toStdString());
        EXPECT_EQ(d->Text(), "0000");
        EXPECT_EQ(d->MaxLength(), 4);
        EXPECT_FALSE(d->Enabled());
        EXPECT_TRUE(d->ReadOnly());
    }
    for (const ui::EditBox* e : {page.kizu_ax, page.kizu_ay}) {
        EXPECT_EQ(e->Text(), "0000");
        EXPECT_EQ(e->MaxLength(), 4);
        EXPECT_TRUE(e->Enabled());
    }
    for (const ui::RadioGroup* g :
         {page.kizu_agc_sel, page.kizu_lns_sel, page.h_rev, page.kizu_sel, page.kizu_on})
        EXPECT_EQ(g->ItemIndex(), -1) << g->objectName().toStdString();
    EXPECT_EQ(page.cur_step->ItemIndex(), 0);
    EXPECT_EQ(page.cur_step->Items(), QStringList({"1", "2", "5", "10", "20", "50"}));
    EXPECT_EQ(page.kizu_agc_sel->Items(), QStringList({"18dB", "12dB", "OFF"}));
    EXPECT_EQ(page.kizu_lns_sel->Items(), QStringList({"Open", "Close"}));
    EXPECT_EQ(page.h_rev->Caption(), "MIRROR");
    EXPECT_EQ(page.GroupBox1->Caption(), "CCD Defect");
    EXPECT_EQ(page.fine_adj->Caption(), "Adjust");
    EXPECT_EQ(page.kizu_sel->Caption(), "Cursor Display");
    EXPECT_EQ(page.kizu_on->Caption(), "Defect");
    EXPECT_EQ(page.xy_set->Caption(), "X,Y Set");
    EXPECT_FALSE(page.kf_fix->Checked());
    EXPECT_FALSE(page.kf_rev->Checked());
}

// The KF_FIX rows depend on their order: the first click checks the box and sends 01, the second
// unchecks it and sends 00. Cursor on and off work the same way through two items of one group.
TEST_F(CcdDefectTest, EachControlSendsItsCommandAsASingleCommand) {
    host.ExpectEachSendsOnce({
        {"AGC OFF", [&] { Click(page.kizu_agc_sel, 2); }, {0x21, 0x22, 0x02}},
        {"lens close", [&] { Click(page.kizu_lns_sel, 1); }, {0x21, 0x36, 0x05, 0x01}},
        {"mirror on", [&] { Click(page.h_rev, 1); }, {0x21, 0x24, 0x01}},
        {"read", [&] { page.kizu_read->click(); }, {0x31, 0x36, 0x0C}},
        {"cursor on", [&] { Click(page.kizu_sel, 1); }, {0x21, 0x36, 0x01, 0x01}},
        {"cursor off", [&] { Click(page.kizu_sel, 0); }, {0x21, 0x36, 0x01, 0x00}},
        {"defect on", [&] { Click(page.kizu_on, 1); }, {0x21, 0x36, 0x07, 0x01}},
        {"KF_FIX on", [&] { page.kf_fix->click(); }, {0x21, 0x36, 0x10, 0x01}},
        {"KF_FIX off", [&] { page.kf_fix->click(); }, {0x21, 0x36, 0x10, 0x00}},
        {"KF_REV on", [&] { page.kf_rev->click(); }, {0x21, 0x36, 0x11, 0x01}},
        {"save", [&] { page.kizu_save->click(); }, {0x21, 0x36, 0x02}},
        {"cancel", [&] { page.kizu_cancel->click(); }, {0x21, 0x36, 0x03}},
    });
}

// The position payload carries X in bytes 4 and 5 and Y in bytes 6 and 7, high byte first. Up and
// left subtract the step, down and right add it, all as 16-bit sums that wrap: 0000 minus 1 is
// FFFF, FFFF plus 50 (0x32) is 0x10031, kept as 0031, and 0001 minus 2 is FFFF.
TEST_F(CcdDefectTest, CursorMovesWrapAndSendOnePositionEach) {
    struct Case {
        const char* what;
        const char* x;
        const char* y;
        // An index into the step list 1, 2, 5, 10, 20, 50. A value of -1 leaves the group with
        // nothing chosen, which the page treats as 50, so right from 0000 gives 0032.
        int step_item;
        ui::Button* button;
        const char* new_x;
        const char* new_y;
        Bytes payload;
    };
    // In the last case the Y text 00G0 is not hex: the page sends FFFF for it while the edit keeps
    // 00G0, and only X moves, from 0000 left by 1 to FFFF.
    const std::vector<Case> cases = {
        {"up from 0000 by 1",
         "0000",
         "0000",
         0,
         page.kizu_up,
         "0000",
         "FFFF",
         {0x21, 0x36, 0x01, 0x02, 0x00, 0x00, 0xFF, 0xFF}},
        {"right from FFFF by 50",
         "FFFF",
         "0000",
         5,
         page.kizu_right,
         "0031",
         "0000",
         {0x21, 0x36, 0x01, 0x02, 0x00, 0x31, 0x00, 0x00}},
        {"down 0080 by 10",
         "0100",
         "0080",
         3,
         page.kizu_down,
         "0100",
         "008A",
         {0x21, 0x36, 0x01, 0x02, 0x01, 0x00, 0x00, 0x8A}},
        {"left 0001 by 2",
         "0001",
         "1234",
         1,
         page.kizu_left,
         "FFFF",
         "1234",
         {0x21, 0x36, 0x01, 0x02, 0xFF, 0xFF, 0x12, 0x34}},
        {"down by 5",
         "0000",
         "0010",
         2,
         page.kizu_down,
         "0000",
         "0015",
         {0x21, 0x36, 0x01, 0x02, 0x00, 0x00, 0x00, 0x15}},
        {"right by 20",
         "0000",
         "0000",
         4,
         page.kizu_right,
         "0014",
         "0000",
         {0x21, 0x36, 0x01, 0x02, 0x00, 0x14, 0x00, 0x00}},
        {"no step chosen: 50",
         "0000",
         "0000",
         -1,
         page.kizu_right,
         "0032",
         "0000",
         {0x21, 0x36, 0x01, 0x02, 0x00, 0x32, 0x00, 0x00}},
        {"not hex counts as FFFF",
         "0000",
         "00G0",
         0,
         page.kizu_left,
         "FFFF",
         "00G0",
         {0x21, 0x36, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.trans.TransMode = trans::kModeSingle;  // the edits are set without sending
        page.kizu_ax->SetText(c.x);
        page.kizu_ay->SetText(c.y);
        page.cur_step->SetItemIndex(c.step_item);
        // Idle comes after the setup, so the mode set for the quiet edits is undone and the send
        // log holds only the button's payload.
        Idle();

        c.button->click();

        EXPECT_EQ(page.kizu_ax->Text(), c.new_x);
        EXPECT_EQ(page.kizu_ay->Text(), c.new_y);
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(host.LastSent(), c.payload);
        // A move is a single command: the mode and reply kind the page set stay as it set them,
        // because no reply is answered here.
        EXPECT_EQ(host.trans.TransMode, trans::kModeSingle);
        EXPECT_EQ(host.trans.ReplyKind, trans::kReplySingle);
    }
}

// Two kinds of refusal are tested. With a command in flight, the cursor move, X,Y Set and the
// Defect choice send nothing. In the read-sequence mode, the KF_REV click and the typed X send
// nothing. The host counts no busy refusal for any of them.
TEST_F(CcdDefectTest, RefusedActionsChangeNothingButTheOperatorsControl) {
    host.link.CommandBusy = 1;
    page.kizu_up->click();
    page.xy_set->click();
    Click(page.kizu_on, 1);
    host.link.CommandBusy = 0;
    host.trans.TransMode = trans::kModeReadSequence;
    page.kf_rev->click();
    page.kizu_ax->SetText("1234");

    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(host.busy_refusals, 0);
    // Y still at 0000 shows the refused up move left the position alone, while the Defect group
    // and KF_REV keep what the operator clicked.
    EXPECT_EQ(page.kizu_ay->Text(), "0000");
    EXPECT_EQ(page.kizu_on->ItemIndex(), 1);
    EXPECT_TRUE(page.kf_rev->Checked());
    EXPECT_EQ(host.trans.TransMode, trans::kModeReadSequence);
}

TEST_F(CcdDefectTest, ReadOutFillsTheSixDisplaysAndXySetCopiesTheOddPair) {
    ReadExampleRecord();
    // The read's answer fills the displays and ends the command, so the mode is back to idle.
    EXPECT_EQ(DisplayTexts(), QStringList({"0010", "0020", "0030", "0040", "0050", "0060"}));
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);

    Idle();
    // X,Y Set takes the odd X and Y, 0010 and 0020, writes them into the edits and sends them as a
    // position; its answer ends the command without a message.
    page.xy_set->click();
    EXPECT_EQ(page.kizu_ax->Text(), "0010");
    EXPECT_EQ(page.kizu_ay->Text(), "0020");
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.LastSent(), (Bytes{0x21, 0x36, 0x01, 0x02, 0x00, 0x10, 0x00, 0x20}));
    camera.Answer({0xA0, 0x36, 0x01});
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(CcdDefectTest, RefusedReplyReportsAndKeepsTheReadOut) {
    ReadExampleRecord();
    Idle();
    page.kizu_read->click();
    // Status E0 on the read's reply is reported as " Error " and leaves the six displays as the
    // earlier read filled them.
    camera.Answer({0xE0, 0x36, 0x0C, 0x12, 0x34});
    EXPECT_EQ(host.messages, (std::vector<Msg>{{" Error ", "ERR"}}));
    EXPECT_EQ(DisplayTexts(), QStringList({"0010", "0020", "0030", "0040", "0050", "0060"}));
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);

    // A reply to any other command only ends it.
    Idle();
    page.kizu_save->click();
    // The trailing 99 99 leaves the first display at 0010, because only the read's reply fills the
    // displays.
    camera.Answer({0xA0, 0x36, 0x02, 0x99, 0x99});
    EXPECT_EQ(DisplayTexts()[0], "0010");
}

// The page sends the typed position only when a change leaves four characters in the edit.
// Backspace from 0000 leaves 000, which sends nothing; typing 5 at the end makes 0005, which is
// sent with Y 0000.
TEST_F(CcdDefectTest, TypedPositionSendsOnlyWithFourDigitsInBothEdits) {
    page.kizu_ax->setFocus();
    page.kizu_ax->end(false);
    QTest::keyClick(page.kizu_ax, Qt::Key_Backspace);
    EXPECT_EQ(page.kizu_ax->Text(), "000");
    EXPECT_TRUE(host.sent.empty());

    QTest::keyClick(page.kizu_ax, Qt::Key_5);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.LastSent(), (Bytes{0x21, 0x36, 0x01, 0x02, 0x00, 0x05, 0x00, 0x00}));

    // A fifth character is refused by the edit: nothing changes, nothing is sent.
    Idle();
    QTest::keyClick(page.kizu_ax, Qt::Key_A);
    EXPECT_EQ(page.kizu_ax->Text(), "0005");
    EXPECT_TRUE(host.sent.empty());

    // Overtyping the selected text: only the change that completes four digits sends.
    page.kizu_ay->setFocus();
    page.kizu_ay->selectAll();
    // The keys make 0, 01, 01a and 01a3 in turn. Only the last has four characters; it is read as
    // hex 01A3, lowercase included, and sent with the X of 0005 typed before.
    QTest::keyClicks(page.kizu_ay, "01a3");
    EXPECT_EQ(page.kizu_ay->Text(), "01a3");
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.LastSent(), (Bytes{0x21, 0x36, 0x01, 0x02, 0x00, 0x05, 0x01, 0xA3}));
}

}  // namespace
