// The Adjust page against a fake host, with the real sequencer routing its replies: the start
// state, the three reads, what each control sends and when it must not, the spin arithmetic,
// the EXT SYNC chain and Save.
#include "pages/adjust.h"

#include <gtest/gtest.h>

#include <QRadioButton>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <vector>

#include "tests/pages/fake_page_host.h"
#include "tests/pages/page_sequencer.h"

namespace {

namespace cmd = trans::cmd;
using Bytes = std::vector<std::uint8_t>;
using Msg = std::pair<std::string, std::string>;

// Drives the Adjust page through a fake page host that records sent frames, busy refusals,
// messages and the active page. A PageSequencer routes camera replies to the page's decoders.
// Enter starts the page's entry reads and answers the three in the order they go out. Idle resets
// link and transaction state and forgets earlier frames, so Sent indexes from the next step. Tests
// set host.trans.TransMode and host.link.CommandBusy directly to decide whether a control may
// send, then compare payload bytes.
class AdjustTest : public ::testing::Test {
  protected:
    AdjustTest() {
        // These hooks let the real sequencer hand a finished reply to the page's own handlers, so
        // what Answer delivers reaches the page.
        camera.seq.decoders.trans_end_adjust = [this] { page.trans_end_adjust(); };
        camera.seq.decoders.Trans_cstm_hidden = [this] { page.Trans_cstm_hidden(); };
    }

    // Page entry: the three reads, answered with the offset, W/B mode and EXT SYNC use.
    void Enter(std::uint8_t offset, std::uint8_t wb_mode, std::uint8_t ext_sync) {
        // Trans_init(0) starts the entry sequence. The Answer calls must come in the order the
        // reads are sent: offset, then W/B mode, then EXT SYNC use.
        camera.seq.Trans_init(0);
        camera.Answer({0xA0, 0x37, 0x01, offset});
        camera.Answer({0xA0, 0x23, 0x00, wb_mode});
        camera.Answer({0xA0, 0x3B, 0x01, ext_sync});
    }

    // Back to idle with nothing in flight and nothing recorded.
    void Idle() {
        // A send leaves the fake link busy, and a busy link refuses the next command, so it is
        // cleared here.
        host.link.CommandBusy = 0;
        host.trans.TransMode = trans::kModeIdle;
        // Clearing sent makes Sent(0) the first frame of whatever step follows.
        host.sent.clear();
    }

    Bytes Sent(std::size_t i) const {
        // at() turns a missing frame into a reported test failure instead of a read past the end.
        const auto& s = host.sent.at(i);
        // Only the first count bytes are the frame; the rest of payload is padding, which the EXT
        // SYNC test checks is zero.
        return {s.payload.begin(), s.payload.begin() + s.count};
    }

    // The operator reaches only what is shown: a hidden group is shown first, the way a
    // layout that shows it would, to prove it keeps its handler.
    void Click(ui::RadioGroup* group, int item) {
        group->SetVisible(true);
        group->Button(item)->click();
    }

    // Members are built in declaration order: the sheet and host exist before the page that uses
    // them, and the page before the sequencer whose hooks call it.
    QWidget sheet;
    testsupport::FakePageHost host;
    pages::AdjustPage page{&sheet, host};
    testsupport::PageSequencer camera{host, trans::kPageAdjust};
};

// Before any reply, the checks cover the hidden groups and the fields showing zero with one or two
// characters allowed. They also cover captions exactly as written, trailing spaces included, and
// the fact that no radio item is chosen.
TEST_F(AdjustTest, StartState) {
    const auto hidden = [](const QWidget* w) { return w->isHidden(); };
    for (const QWidget* w :
         std::vector<const QWidget*>{page.GroupBox6, page.adj_wb_sel, page.wb_pre_sel, page.pre_56,
                                     page.btn_awc, page.shut_disp_sel})
        EXPECT_TRUE(hidden(w)) << w->objectName().toStdString();
    for (const QWidget* w : std::vector<const QWidget*>{
             page.Panel8, page.GroupBox10, page.pwm_ref, page.pwmspin, page.GroupBox8, page.pre_32,
             page.atw_chk, page.sync_disp_sel, page.adj_save})
        EXPECT_FALSE(hidden(w)) << w->objectName().toStdString();

    for (const ui::EditBox* field :
         {page.rg_delay, page.rg_width, page.shp_delay, page.shd_delay}) {
        EXPECT_EQ(field->Text(), "0");
        EXPECT_EQ(field->MaxLength(), 1);
    }
    EXPECT_EQ(page.pwm_ref->Text(), "00");
    EXPECT_EQ(page.pwm_ref->MaxLength(), 2);
    EXPECT_EQ(page.GroupBox10->Caption(), "DC Lens ");
    EXPECT_EQ(page.GroupBox8->Caption(), "W/B Preset");
    EXPECT_EQ(page.pre_32->Caption(), "ATW->FIX  Preset");
    EXPECT_TRUE(page.pre_32->Enabled());
    EXPECT_EQ(page.pre_56->Caption(), "ATW->5600K Preset");
    EXPECT_EQ(page.btn_awc->Caption(), "AWC");
    EXPECT_EQ(page.atw_chk->Caption(), "ATW");
    EXPECT_FALSE(page.atw_chk->Checked());
    EXPECT_EQ(page.adj_wb_sel->Items(), QStringList({"ATW", "AWC", "Manual"}));
    EXPECT_EQ(page.wb_pre_sel->Items(), QStringList({"3200K", "5600K", "Off(User)"}));
    EXPECT_EQ(page.sync_disp_sel->Caption(), "EXT SYNC");
    EXPECT_EQ(page.sync_disp_sel->Items(), QStringList({"Use", "No use"}));
    EXPECT_EQ(page.shut_disp_sel->Caption(), "Shutter");
    // ItemIndex -1 means no item is chosen, so a later choice of item 0 still counts as a change.
    for (const ui::RadioGroup* g :
         {page.adj_wb_sel, page.wb_pre_sel, page.sync_disp_sel, page.shut_disp_sel})
        EXPECT_EQ(g->ItemIndex(), -1) << g->objectName().toStdString();
    EXPECT_EQ(page.adj_save->Caption(), "Save");
}

// Entry sends only the three reads, in this order, and filling the controls from the replies sends
// nothing more. Offset 7A shows as "7A", mode 01 selects AWC with ATW unchecked, and EXT SYNC 01
// selects "No use".
TEST_F(AdjustTest, EntryReadsThreeSettingsAndSendsNothingElse) {
    Enter(0x7A, 0x01, 0x01);

    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(Sent(0), (Bytes{0x31, 0x37, 0x01}));
    EXPECT_EQ(Sent(1), (Bytes{0x31, 0x23, 0x00}));
    EXPECT_EQ(Sent(2), (Bytes{0x31, 0x3B, 0x01}));
    EXPECT_EQ(page.pwm_ref->Text(), "7A");
    EXPECT_FALSE(page.atw_chk->Checked());
    EXPECT_EQ(page.adj_wb_sel->ItemIndex(), 1);
    EXPECT_EQ(page.sync_disp_sel->ItemIndex(), 1);
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
    EXPECT_TRUE(host.messages.empty());
}

// Mode 00 checks ATW and selects item 0, and 01 selects AWC. Both 02 and 07 land on Manual, and
// the preset buttons are enabled only with ATW. 00 appears twice so it is also checked after
// leaving a non-ATW state.
TEST_F(AdjustTest, WhiteBalanceModeReplySetsTheCheckBoxTheRadioGroupAndThePresetButtons) {
    struct Case {
        std::uint8_t mode;
        bool atw;
        int item;
    };
    for (const Case& c : {Case{0x00, true, 0}, Case{0x01, false, 1}, Case{0x07, false, 2},
                          Case{0x00, true, 0}, Case{0x02, false, 2}}) {
        SCOPED_TRACE(c.mode);
        // Each pass needs no command in flight and an empty record, so the frame count restarts at
        // three.
        Idle();
        Enter(0x80, c.mode, 0x00);
        EXPECT_EQ(page.atw_chk->Checked(), c.atw);
        EXPECT_EQ(page.adj_wb_sel->ItemIndex(), c.item);
        EXPECT_EQ(page.pre_32->Enabled(), c.atw);
        EXPECT_EQ(page.pre_56->Enabled(), c.atw);
        EXPECT_EQ(host.sent.size(), 3u) << "the decoder's changes send nothing";
    }
}

TEST_F(AdjustTest, EachClickSendsItsCommandAsASingleCommand) {
    Enter(0x80, 0x00, 0x00);
    // Hidden in every layout, yet wired: shown here so that a click reaches them.
    page.pre_56->SetVisible(true);
    page.btn_awc->SetVisible(true);
    // Entry mode 00 leaves ATW checked, so the first check box click turns it off and sends 02
    // (Manual), and the second turns it on again with 00. The EXT SYNC click sends a read first,
    // which starts the chain tested further down.
    host.ExpectEachSendsOnce({
        {"ATW->FIX", [&] { page.pre_32->click(); }, {0x21, 0x30, 0x00, 0x01}},
        {"ATW->5600K", [&] { page.pre_56->click(); }, {0x21, 0x30, 0x01}},
        {"W/B select AWC", [&] { Click(page.adj_wb_sel, 1); }, {0x21, 0x23, 0x00, 0x01}},
        {"ATW off: Manual", [&] { page.atw_chk->click(); }, {0x21, 0x23, 0x00, 0x02}},
        {"ATW on", [&] { page.atw_chk->click(); }, {0x21, 0x23, 0x00, 0x00}},
        {"preset 5600K", [&] { Click(page.wb_pre_sel, 1); }, {0x21, 0x23, 0x01, 0x01}},
        {"preset 3200K", [&] { Click(page.wb_pre_sel, 0); }, {0x21, 0x23, 0x01, 0x00}},
        {"AWC", [&] { page.btn_awc->click(); }, {0x21, 0x23, 0x01}},
        {"shutter no use", [&] { Click(page.shut_disp_sel, 1); }, {0x21, 0x37, 0x02, 0x01}},
        {"EXT SYNC no use", [&] { Click(page.sync_disp_sel, 1); }, {0x31, 0x0C, 0x00, 0x86}},
    });
}

TEST_F(AdjustTest, ClicksAreDroppedWhileTransChkRefusesAndTheControlKeepsTheOperatorsState) {
    Enter(0x80, 0x01, 0x00);
    Idle();
    // Neither a read sequence nor a single transaction in progress lets a click send.
    for (const std::uint8_t mode : {trans::kModeReadSequence, trans::kModeSingle}) {
        host.trans.TransMode = mode;
        page.atw_chk->click();
        Click(page.sync_disp_sel, 1);
        page.pre_32->click();
    }
    host.trans.TransMode = trans::kModeIdle;
    // Idle mode with a command in flight is refused by the page's own check before SrCommand, so
    // busy_refusals stays 0. The radio groups still show what the operator picked.
    host.link.CommandBusy = 1;
    Click(page.adj_wb_sel, 2);

    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(host.busy_refusals, 0) << "refused before SrCommand";
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(page.sync_disp_sel->ItemIndex(), 1);
    EXPECT_EQ(page.adj_wb_sel->ItemIndex(), 2);
}

// After entry, EXT SYNC 00 selects Use (item 0) and mode 01 selects AWC (item 1), so these clicks
// repeat the current choice.
TEST_F(AdjustTest, ChoosingTheSelectedItemAgainSendsNothing) {
    Enter(0x80, 0x01, 0x00);
    Idle();
    Click(page.sync_disp_sel, 0);
    Click(page.adj_wb_sel, 1);
    EXPECT_TRUE(host.sent.empty());
}

// The four timing digits go out together in one frame. RG width and SHD delay form the first byte
// and SHP delay and RG delay the second, so 1, 2, 3 and 4 give 12 34.
TEST_F(AdjustTest, TimingFieldsSendTheWholeWordWithoutTouchingTheTransaction) {
    Idle();
    // ReplyKind 5 acts as a marker; it must survive, proving these sends open no transaction.
    host.trans.ReplyKind = 5;
    page.rg_width->SetText("1");
    // Each send leaves the link busy, so it is cleared before the next edit.
    host.link.CommandBusy = 0;
    page.shd_delay->SetText("2");
    host.link.CommandBusy = 0;
    page.shp_delay->SetText("3");
    host.link.CommandBusy = 0;
    page.rg_delay->SetText("4");
    ASSERT_EQ(host.sent.size(), 4u);
    EXPECT_EQ(host.LastSent(), (Bytes{0x21, 0x0A, 0x42, 0x12, 0x34, 0x01}));
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
    EXPECT_EQ(host.trans.ReplyKind, 5);

    // A field that is not hex counts as all ones: F0 + SHD delay in the high byte.
    host.link.CommandBusy = 0;
    // G is not hex, so RG width becomes F and the first byte F2, with the rest unchanged.
    page.rg_width->SetText("G");
    EXPECT_EQ(host.LastSent(), (Bytes{0x21, 0x0A, 0x42, 0xF2, 0x34, 0x01}));

    // An empty field, TransMode other than 1, or a command in flight: no frame.
    Idle();
    // An empty RG delay sends nothing, and the SHP edit sends nothing while RG delay is still
    // empty. Filling RG delay then sends once with SHP 5: F2 54.
    page.rg_delay->SetText("");
    page.shp_delay->SetText("5");
    page.rg_delay->SetText("4");
    host.link.CommandBusy = 0;
    // Under kModeSingle the SHP edit is dropped, leaving the count at one.
    host.trans.TransMode = trans::kModeSingle;
    page.shp_delay->SetText("6");
    host.trans.TransMode = trans::kModeIdle;
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.LastSent(), (Bytes{0x21, 0x0A, 0x42, 0xF2, 0x54, 0x01}));
    // Unlike a click, a timing edit reaches SrCommand while busy, and SrCommand counts the
    // refusal.
    host.link.CommandBusy = 1;
    page.shp_delay->SetText("7");
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.busy_refusals, 1) << "SrCommand refuses with Busy";
}

// Timing digits step by 1 between 0 and F and accept lower case. Unreadable text stays as it is
// going up but reads as F going down, giving E. shd_delayDwonClick steps up, as 9 to A shows. The
// offset steps by 2 within 50..B0, so FF up gives B0 and 51 or 00 down gives 50. Unreadable offset
// text gives 01 up and FD down.
TEST_F(AdjustTest, SpinArithmetic) {
    struct Case {
        const char* what;
        ui::EditBox* edit;
        const char* before;
        std::function<void()> spin;
        const char* after;
    };
    const std::vector<Case> cases = {
        {"timing up", page.rg_delay, "7", [&] { page.rg_delayUpClick(); }, "8"},
        {"timing up stops at F", page.rg_width, "F", [&] { page.rg_widthUpClick(); }, "F"},
        {"timing up E", page.shp_delay, "E", [&] { page.shp_delayUpClick(); }, "F"},
        {"timing up 9", page.shd_delay, "9", [&] { page.shd_delayDwonClick(); }, "A"},
        {"timing down stops at 0", page.rg_delay, "0", [&] { page.rg_delayDownClick(); }, "0"},
        {"timing down", page.rg_width, "A", [&] { page.rg_widthDownClick(); }, "9"},
        {"timing down lower case", page.shp_delay, "b", [&] { page.shp_delayDownClick(); }, "A"},
        {"timing not hex, up", page.shd_delay, "G", [&] { page.shd_delayDwonClick(); }, "G"},
        {"timing not hex, down", page.shd_delay, "G", [&] { page.shd_delayDownClick(); }, "E"},
        {"offset up", page.pwm_ref, "80", [&] { page.pwmspinUpClick(); }, "82"},
        {"offset up to B0", page.pwm_ref, "AF", [&] { page.pwmspinUpClick(); }, "B0"},
        {"offset up stays B0", page.pwm_ref, "B0", [&] { page.pwmspinUpClick(); }, "B0"},
        {"offset up from FF", page.pwm_ref, "FF", [&] { page.pwmspinUpClick(); }, "B0"},
        {"offset down", page.pwm_ref, "80", [&] { page.pwmspinDowmClick(); }, "7E"},
        {"offset down from 52", page.pwm_ref, "52", [&] { page.pwmspinDowmClick(); }, "50"},
        {"offset down from 51", page.pwm_ref, "51", [&] { page.pwmspinDowmClick(); }, "50"},
        {"offset down from 00", page.pwm_ref, "00", [&] { page.pwmspinDowmClick(); }, "50"},
        {"offset not hex, up", page.pwm_ref, "ZZ", [&] { page.pwmspinUpClick(); }, "01"},
        {"offset not hex, down", page.pwm_ref, "ZZ", [&] { page.pwmspinDowmClick(); }, "FD"},
    };
    host.trans.TransMode = trans::kModeReadSequence;  // arithmetic only: nothing is sent
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.edit->SetText(c.before);
        c.spin();
        EXPECT_EQ(c.edit->Text(), c.after);
    }
    EXPECT_TRUE(host.sent.empty());
}

// The arrow only writes the edit, and the edit's change handler does the sending: 80 plus 2 gives
// 82 and one frame, with no transaction opened.
TEST_F(AdjustTest, SpinArrowsWriteTheEditAndItsChangeSends) {
    Enter(0x80, 0x00, 0x00);
    Idle();
    host.trans.ReplyKind = 0;
    page.pwmspin->UpButton()->click();
    EXPECT_EQ(page.pwm_ref->Text(), "82");
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.LastSent(), (Bytes{0x21, 0x37, 0x01, 0x82, 0x01}));
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
    EXPECT_EQ(host.trans.ReplyKind, 0);

    host.link.CommandBusy = 0;
    page.GroupBox6->SetVisible(true);         // hidden in every layout; its handlers stay wired
    page.SpinButton2->DownButton()->click();  // RG width 0 stays 0: nothing changes
    page.SpinButton2->UpButton()->click();
    // Up from 0 gives 1 and sends the timing word with only RG width set: 10 00.
    EXPECT_EQ(page.rg_width->Text(), "1");
    EXPECT_EQ(host.LastSent(), (Bytes{0x21, 0x0A, 0x42, 0x10, 0x00, 0x01}));
    EXPECT_EQ(host.sent.size(), 2u);
}

// One character is not yet a value and sends nothing; the second completes the byte. Text that is
// not hex goes out as FF, and under kModeSingle no frame leaves.
TEST_F(AdjustTest, OffsetSendsAtItsSecondCharacter) {
    Idle();
    page.pwm_ref->SetText("9");
    EXPECT_TRUE(host.sent.empty());
    page.pwm_ref->SetText("9C");
    EXPECT_EQ(host.LastSent(), (Bytes{0x21, 0x37, 0x01, 0x9C, 0x01}));
    host.link.CommandBusy = 0;
    page.pwm_ref->SetText("zz");
    EXPECT_EQ(host.LastSent(), (Bytes{0x21, 0x37, 0x01, 0xFF, 0x01})) << "not hex reads as FF";
    host.link.CommandBusy = 0;
    host.trans.TransMode = trans::kModeSingle;
    page.pwm_ref->SetText("70");
    EXPECT_EQ(host.sent.size(), 2u);
}

// A click on EXT SYNC starts three steps: read the cell, write it back changed, then write the
// selection. Here FF 36 is written back as FD 36, with bit 02 cleared.
TEST_F(AdjustTest, ExtSyncChainReadsTheCellWritesItBackAndThenTheSelection) {
    Enter(0x80, 0x00, 0x00);
    Idle();
    Click(page.sync_disp_sel, 1);
    camera.Answer({0xA0, 0x0C, 0x00, 0x86, 0xFF, 0x36});
    // The selection as it is when step 3 goes out is what the camera gets.
    page.sync_disp_sel->SetItemIndex(0);
    camera.Answer({0xA0, 0x0C, 0x00, 0x86});
    camera.Answer({0xA0, 0x3B, 0x01});

    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(Sent(0), (Bytes{0x31, 0x0C, 0x00, 0x86}));
    EXPECT_EQ(Sent(1), (Bytes{0x21, 0x0C, 0x00, 0x86, 0xFD, 0x36}));
    EXPECT_EQ(Sent(2), (Bytes{0x21, 0x3B, 0x01, 0x00}));
    // Bytes past each frame's count, up to 15, must be zero, so nothing left from an earlier frame
    // goes out.
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t k = static_cast<std::size_t>(host.sent[i].count); k < 15; ++k)
            EXPECT_EQ(host.sent[i].payload[k], 0) << "frame " << i << " byte " << k;
    }
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
    // The chain ends idle with ReplyKind at kReplySingle.
    EXPECT_EQ(host.trans.ReplyKind, trans::kReplySingle);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(AdjustTest, ExtSyncChainStopsAtARefusedStep) {
    // A reply with E0 in RxFrame[1] instead of A0 ends the chain at that step. No further frame
    // goes out, one error message appears, and the state is left idle and not busy.
    for (std::size_t refused = 0; refused < 3; ++refused) {
        SCOPED_TRACE(refused);
        Idle();
        host.messages.clear();
        // Clearing the selection makes the click on item 0 a change; with Use still selected it
        // would send nothing.
        page.sync_disp_sel->SetItemIndex(-1);
        Click(page.sync_disp_sel, 0);
        const std::vector<std::vector<std::uint8_t>> replies = {
            {0x0C, 0x00, 0x86, 0x02, 0x10}, {0x0C, 0x00, 0x86}, {0x3B, 0x01}};
        for (std::size_t step = 0; step <= refused; ++step) {
            // After Arrive, the reply is written straight into RxFrame: status at index 1 and the
            // step's bytes from index 2. Trans_end then routes it.
            host.Arrive({});
            host.link.RxFrame[1] = step == refused ? 0xE0 : 0xA0;
            for (std::size_t k = 0; k < replies[step].size(); ++k)
                host.link.RxFrame[2 + k] = replies[step][k];
            camera.seq.Trans_end();
        }
        EXPECT_EQ(host.sent.size(), refused + 1);
        EXPECT_EQ(host.messages, (std::vector<Msg>{{" Error ", "ERR"}}));
        EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
        EXPECT_EQ(host.link.CommandBusy, 0);
    }
    // From the last pass, where the chain reached step 3, the 02 read in step 1 is written back as
    // 00.
    EXPECT_EQ(Sent(1), (Bytes{0x21, 0x0C, 0x00, 0x86, 0x00, 0x10}));
}

// Entry mode 00 checks ATW; the click unchecks it and sends. The refused reply shows one error but
// restores neither the check box nor the offset.
TEST_F(AdjustTest, RefusedWriteReportsAndTheControlsKeepTheirValues) {
    Enter(0x90, 0x00, 0x01);
    Idle();
    page.atw_chk->click();
    camera.Answer({0xE0, 0x23, 0x00});
    EXPECT_EQ(host.messages, (std::vector<Msg>{{" Error ", "ERR"}}));
    EXPECT_FALSE(page.atw_chk->Checked());
    EXPECT_FALSE(page.pre_32->Enabled()) << "the buttons follow the check box after any reply";
    EXPECT_EQ(page.pwm_ref->Text(), "90");
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
}

// Save only brings the Data Write page to the front. No frame is sent, and the transaction fields
// stay as they were, ReplyKind 7 included.
TEST_F(AdjustTest, SaveBringsDataWriteToTheFrontAndSendsNothing) {
    Enter(0x80, 0x00, 0x00);
    Idle();
    host.trans.ReplyKind = 7;
    page.adj_save->click();
    EXPECT_EQ(host.active_page, trans::kPageDataWrite);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
    EXPECT_EQ(host.trans.ReplyKind, 7);
}

}  // namespace
