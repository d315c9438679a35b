// The Menu2 page against a fake host: the three reads of the page, what each control sends,
// the AWC hold-off, and which refining controls show after each reply.
#include "pages/menu2.h"

#include <gtest/gtest.h>

#include <QRadioButton>
#include <QWidget>

#include <functional>
#include <vector>

#include "tests/pages/fake_page_host.h"

namespace {

namespace cmd = trans::cmd;
using Bytes = std::vector<std::uint8_t>;
using Msg = std::pair<std::string, std::string>;

class Menu2Test : public ::testing::Test {
  protected:
    Bytes LastSent() const { return host.LastSent(); }

    // One read step: the host enters sequence mode and sends the command, the camera answers, and
    // the decoder runs with the mode still a sequence read.
    void Read(const trans::Command& step, std::initializer_list<std::uint8_t> reply) {
        host.StartReadStep(step);
        host.Reply(reply);
        page.menu2_tend();
    }

    // The page's read sequence with the camera of the examples: EXT SYNC in use, phase
    // range 0..524, and the example block.
    void ReadExamplePage() {
        // Sub-address 01 repeated, then 00, means EXT SYNC in use; 01 in that place means no use.
        Read(cmd::ExtSyncUseRead(), {0xA0, 0x3B, 0x01, 0x00});
        // The last two bytes are the phase maximum, high byte first: 0x02 * 256 + 0x0C = 524.
        Read(cmd::PhaseMaxRead(), {0xA0, 0x3A, 0x00, 0xAB, 0x02, 0x0C});
        // From this block the page takes shutter 5 (text 1/350), BLC level 3, zoom level 4 from
        // the high nibble of 0x40, and phase 0x01 * 256 + 0x0C = 268.
        Read(cmd::Menu2BlockRead(),
             {0xA0, 0x2A, 0x02, 0x01, 0x05, 0x03, 0x01, 0x2A, 0x40, 0x01, 0x0C});
        // Ends the sequence by hand so that Trans_chk lets the controls send again.
        host.trans.TransMode = trans::kModeIdle;
    }

    // An acknowledging reply; Reply turns single mode back to idle before the decoder runs.
    void Confirm() {
        host.Reply({0xA0});
        page.menu2_tend();
    }

    void Click(ui::RadioGroup* group, int item) { group->Button(item)->click(); }

    // Uses isHidden rather than isVisible because the sheet is never shown, so isVisible would be
    // false for every child.
    static bool Shown(const QWidget* w) { return !w->isHidden(); }

    QWidget sheet;
    testsupport::FakePageHost host;
    pages::Menu2Page page{&sheet, host};
};

// Before any read the page assumes EXT SYNC is not in use and blanks the shutter text to 16
// spaces. The phase bar starts with a maximum of 524 and ticks every 80.
TEST_F(Menu2Test, BeforeTheFirstReadOnlyTheBaseChoicesShow) {
    using Widgets = std::vector<QWidget*>;
    EXPECT_TRUE(page.ExtSyncNoUse());
    for (QWidget* w : Widgets{page.sync_sel, page.Group_phase, page.Bar_phase, page.lbl_phase_min,
                              page.lbl_phase_max, page.shut_sel, page.sht_str, page.awc_trg,
                              page.Bar_blc, page.Bar_zoom})
        EXPECT_FALSE(Shown(w)) << w->objectName().toStdString();
    for (QWidget* w : Widgets{page.GroupBox_shut, page.GroupBox_blc, page.GroupBox_zoom,
                              page.iris_sel, page.wb_sel, page.zoom_sel})
        EXPECT_TRUE(Shown(w)) << w->objectName().toStdString();
    EXPECT_EQ(page.sht_str->Caption(), QString(16, ' '));
    EXPECT_EQ(page.Bar_phase->Max(), 524);
    EXPECT_EQ(page.Bar_phase->Frequency(), 80);
}

TEST_F(Menu2Test, ReadSequenceFillsEveryControlAndSendsNothing) {
    ReadExamplePage();

    EXPECT_FALSE(page.ExtSyncNoUse());
    EXPECT_EQ(page.Bar_phase->Max(), 524);
    EXPECT_EQ(page.agc_sel->Items().value(page.agc_sel->ItemIndex()), "12dB");
    EXPECT_EQ(page.shut_sel->Position(), 5);
    EXPECT_EQ(page.sht_str->Caption(), "1/350");
    EXPECT_EQ(page.Bar_blc->Position(), 3);
    EXPECT_EQ(page.wb_sel->Items().value(page.wb_sel->ItemIndex()), "AWC");
    EXPECT_EQ(page.iris_sel->ItemIndex(), 1);    // ALC
    EXPECT_EQ(page.mirror_sel->ItemIndex(), 0);  // OFF
    EXPECT_EQ(page.blc_sel->ItemIndex(), 1);     // ON
    EXPECT_EQ(page.posi_sel->ItemIndex(), 0);    // POSI
    EXPECT_EQ(page.sync_sel->ItemIndex(), 1);    // EXT
    EXPECT_EQ(page.zoom_sel->ItemIndex(), 0);    // OFF
    EXPECT_EQ(page.Bar_zoom->Position(), 4);
    EXPECT_EQ(page.Bar_phase->Position(), 268);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_TRUE(host.messages.empty());

    using Widgets = std::vector<QWidget*>;
    for (QWidget* w :
         Widgets{page.shut_sel, page.sht_str, page.lbl_shut_min, page.lbl_shut_max, page.awc_trg,
                 page.Bar_blc, page.lbl_blc_min, page.lbl_blc_max, page.sync_sel, page.Group_phase,
                 page.Bar_phase, page.lbl_phase_min, page.lbl_phase_max})
        EXPECT_TRUE(Shown(w)) << w->objectName().toStdString();
    for (QWidget* w : Widgets{page.Bar_zoom, page.lbl_zoom_min, page.lbl_zoom_max})
        EXPECT_FALSE(Shown(w)) << w->objectName().toStdString();
}

// With a maximum of 256, the block's phase 0x01 0x0C, that is 268, is held at 256. A later maximum
// read lifts the bound back to 524.
TEST_F(Menu2Test, PhaseMaximumComesFromTheCameraAndBoundsThePhase) {
    Read(cmd::PhaseMaxRead(), {0xA0, 0x3A, 0x00, 0xAB, 0x01, 0x00});
    EXPECT_EQ(page.Bar_phase->Max(), 256);

    Read(cmd::Menu2BlockRead(), {0xA0, 0x2A, 0x02, 0, 0, 0, 0, 0x02, 0, 0x01, 0x0C});
    EXPECT_EQ(page.Bar_phase->Position(), 256);

    Read(cmd::PhaseMaxRead(), {0xA0, 0x3A, 0x00, 0xAB, 0x02, 0x0C});
    EXPECT_EQ(page.Bar_phase->Max(), 524);
    EXPECT_TRUE(host.sent.empty());
}

// The EXT SYNC answer overrides the block, whose bytes are the same as in the example page where
// the sync controls did show.
TEST_F(Menu2Test, ExtSyncNoUseHidesTheSyncControlsWhateverTheBlockSays) {
    ReadExamplePage();
    ASSERT_TRUE(Shown(page.Bar_phase));

    Read(cmd::ExtSyncUseRead(), {0xA0, 0x3B, 0x01, 0x01});
    Read(cmd::Menu2BlockRead(), {0xA0, 0x2A, 0x02, 0x01, 0x05, 0x03, 0x01, 0x2A, 0x40, 0x01, 0x0C});

    EXPECT_TRUE(page.ExtSyncNoUse());
    using Widgets = std::vector<QWidget*>;
    for (QWidget* w : Widgets{page.sync_sel, page.Group_phase, page.Bar_phase, page.lbl_phase_min,
                              page.lbl_phase_max})
        EXPECT_FALSE(Shown(w)) << w->objectName().toStdString();

    // A reply that does not repeat sub-address 01 is not taken as the EXT SYNC answer.
    Read(cmd::ExtSyncUseRead(), {0xA0, 0x3B, 0x02, 0x00});
    EXPECT_TRUE(page.ExtSyncNoUse());
    EXPECT_FALSE(Shown(page.sync_sel));
}

// Without a block read the sync choice keeps its starting value. That hides the phase bar and its
// labels but leaves the choice and its group.
TEST_F(Menu2Test, SyncIntHidesOnlyThePhaseBarAndItsLabels) {
    Read(cmd::ExtSyncUseRead(), {0xA0, 0x3B, 0x01, 0x00});
    EXPECT_TRUE(Shown(page.sync_sel));
    EXPECT_TRUE(Shown(page.Group_phase));
    EXPECT_FALSE(Shown(page.Bar_phase)) << "sync is INT";
    EXPECT_FALSE(Shown(page.lbl_phase_max));
}

// Moving from 3 to 0 shows that a zero position still sets the text, to kShutterText[0], rather
// than leaving the previous one.
TEST_F(Menu2Test, ShutterPositionZeroShowsItsText) {
    Read(cmd::Menu2BlockRead(), {0xA0, 0x2A, 0x02, 0, 0x03, 0, 0, 0, 0, 0, 0});
    Read(cmd::Menu2BlockRead(), {0xA0, 0x2A, 0x02, 0, 0x00, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(page.sht_str->Caption(), "0FF");
}

// The phase goes out as two bytes, 300 = 0x01 0x2C. A zoom level is sent in the high nibble, so 8
// gives 0x80 and 1 gives 0x10.
TEST_F(Menu2Test, EachControlSendsItsCommandAsASingleCommand) {
    ReadExamplePage();
    host.ExpectEachSendsOnce({
        {"iris", [&] { Click(page.iris_sel, 0); }, {0x21, 0x20, 0x00}},
        {"agc", [&] { Click(page.agc_sel, 2); }, {0x21, 0x22, 0x02}},
        {"wb", [&] { Click(page.wb_sel, 2); }, {0x21, 0x23, 0x00, 0x02}},
        {"awc", [&] { page.awc_trg->click(); }, {0x21, 0x23, 0x01}},
        {"shutter", [&] { page.shut_sel->SetPosition(15); }, {0x21, 0x21, 0x0F}},
        {"mirror", [&] { Click(page.mirror_sel, 1); }, {0x21, 0x24, 0x01}},
        {"blc", [&] { Click(page.blc_sel, 0); }, {0x21, 0x25, 0x00, 0x00}},
        {"blc level", [&] { page.Bar_blc->SetPosition(8); }, {0x21, 0x25, 0x01, 0x08}},
        {"posi", [&] { Click(page.posi_sel, 1); }, {0x21, 0x26, 0x01}},
        {"sync", [&] { Click(page.sync_sel, 0); }, {0x21, 0x27, 0x00, 0x00}},
        {"phase", [&] { page.Bar_phase->SetPosition(300); }, {0x21, 0x27, 0x01, 0x01, 0x2C}},
        {"zoom", [&] { Click(page.zoom_sel, 1); }, {0x21, 0x28, 0x00, 0x01}},
        {"zoom level", [&] { page.Bar_zoom->SetPosition(8); }, {0x21, 0x28, 0x01, 0x80}},
        {"zoom level 1", [&] { page.Bar_zoom->SetPosition(1); }, {0x21, 0x28, 0x01, 0x10}},
        {"preset", [&] { page.menu2_preset->click(); }, {0x21, 0x2A, 0x01, 0x00}},
        {"exit", [&] { page.menu2_save->click(); }, {0x21, 0x39, 0x00}},
    });
    EXPECT_EQ(page.sht_str->Caption(), "1/12000") << "the shutter text follows a sent change";
}

// Clicking AWC disables the trigger and the white-balance choice and starts the host's AWC timer.
// A refused reply leaves them disabled; awc_TimerTimer re-enables both and stops the timer.
TEST_F(Menu2Test, AwcTriggerHoldsTheWhiteBalanceControlsUntilTheTimerTicks) {
    ReadExamplePage();
    page.awc_trg->click();

    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_FALSE(page.awc_trg->Enabled());
    EXPECT_FALSE(page.wb_sel->Enabled());
    EXPECT_TRUE(host.awc_timer);

    // The camera's answer does not matter: only the timer gives them back.
    host.Reply({0x80});
    page.menu2_tend();
    EXPECT_FALSE(page.awc_trg->Enabled());

    page.awc_TimerTimer();
    EXPECT_TRUE(page.awc_trg->Enabled());
    EXPECT_TRUE(page.wb_sel->Enabled());
    EXPECT_FALSE(host.awc_timer);
}

// With the mirror command in flight, Trans_chk refuses each later control before it reaches
// SrCommand. Their widgets keep the new values, but the shutter text, the AWC hold-off and the
// zoom bar's visibility do not change.
TEST_F(Menu2Test, ChangesWhileACommandIsInFlightAreDroppedWithoutSideEffects) {
    ReadExamplePage();
    Click(page.mirror_sel, 1);
    ASSERT_EQ(host.sent.size(), 1u);

    page.shut_sel->SetPosition(9);
    page.awc_trg->click();
    Click(page.zoom_sel, 1);

    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.busy_refusals, 0);
    EXPECT_EQ(page.shut_sel->Position(), 9);
    EXPECT_EQ(page.sht_str->Caption(), "1/350") << "text of a change never sent";
    EXPECT_TRUE(page.awc_trg->Enabled());
    EXPECT_TRUE(page.wb_sel->Enabled());
    EXPECT_FALSE(host.awc_timer);
    EXPECT_EQ(page.zoom_sel->ItemIndex(), 1);
    EXPECT_FALSE(Shown(page.Bar_zoom)) << "visibility waits for a confirmed reply";
}

// Visibility is recomputed from all controls at each acknowledged reply. The refused iris change
// to item 0 hides the shutter controls only once the later white-balance write is acknowledged,
// and white balance item 0 also hides the AWC trigger.
TEST_F(Menu2Test, VisibilityFollowsConfirmedRepliesOnly) {
    ReadExamplePage();

    Click(page.zoom_sel, 1);
    Confirm();
    EXPECT_TRUE(Shown(page.Bar_zoom));
    EXPECT_TRUE(Shown(page.lbl_zoom_min));

    Click(page.iris_sel, 0);
    host.Reply({0x80});
    page.menu2_tend();
    EXPECT_EQ(host.messages, (std::vector<Msg>{{" Error ", "ERR"}}));
    EXPECT_TRUE(Shown(page.shut_sel)) << "a refused change leaves the refining controls";

    Click(page.wb_sel, 0);
    Confirm();
    EXPECT_FALSE(Shown(page.shut_sel)) << "iris ELC, recomputed at the next confirmed reply";
    EXPECT_FALSE(Shown(page.awc_trg));

    Click(page.sync_sel, 0);
    Confirm();
    EXPECT_FALSE(Shown(page.Bar_phase));
    EXPECT_TRUE(Shown(page.Group_phase));
}

// A confirmed Preset sets a sequence read at TransStep -1, a mode Trans_chk refuses, so the trans
// state is reset before Exit. A refused Exit or Preset ends idle with no deadtimer and no re-read.
TEST_F(Menu2Test, PresetAndExitReplies) {
    page.menu2_preset->click();
    Confirm();
    EXPECT_EQ(host.trans.TransMode, trans::kModeReadSequence);
    EXPECT_EQ(host.trans.TransStep, -1);

    host.trans = {trans::kModeIdle, 0, 0};
    page.menu2_save->click();
    host.Reply({0x80});
    page.menu2_tend();
    EXPECT_EQ(host.deadtimer_starts, 0);
    EXPECT_EQ(host.messages, (std::vector<Msg>{{" Error ", "ERR"}}));

    // The refused Exit's Reply already set the mode idle and cleared the busy flag, so this Exit
    // goes out without a reset.
    page.menu2_save->click();
    Confirm();
    EXPECT_EQ(host.deadtimer_starts, 1);
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);

    host.trans = {trans::kModeIdle, 0, 0};
    page.menu2_preset->click();
    host.Reply({0x80});
    page.menu2_tend();
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle) << "a refused Preset reads nothing";
    EXPECT_EQ(host.trans.TransStep, 0);
}

}  // namespace
