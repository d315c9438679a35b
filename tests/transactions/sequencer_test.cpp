// The sequencer on its own: the read sequence of every page, the routing of replies by page
// and reply kind, the guarded decode, and the page change guard.
#include "transactions/sequencer.h"

#include <gtest/gtest.h>

#include <vector>

#include "transactions/command_set.h"

namespace {

class FakeHost : public trans::SequencerHost {
  public:
    explicit FakeHost(camlink::LinkData& d) : d_(d) {}
    int ActivePage() const override { return page; }
    void SrCommand(int count) override {
        camlink::FinishCommandFrame(d_.TxFrame, count);
        sent.emplace_back(d_.TxFrame.begin() + 1, d_.TxFrame.begin() + 1 + count);
    }
    void ShowMessage(const std::string& text, const std::string& title) override {
        messages.push_back(text + "|" + title);
    }
    void SetResetVisible(bool visible) override { reset_visible = visible; }
    void SetExitVisible(bool visible) override { exit_visible = visible; }

    int page = trans::kPageMenu1;
    std::vector<std::vector<std::uint8_t>> sent;
    std::vector<std::string> messages;
    bool reset_visible = false;
    bool exit_visible = false;

  private:
    camlink::LinkData& d_;
};

class SequencerTest : public ::testing::Test {
  protected:
    void Reply(std::uint8_t status) { d.RxFrame[1] = status; }
    // Runs the read sequence of the page as the link supervisor does, answering each step.
    std::vector<std::vector<std::uint8_t>> RunSequence(int page) {
        host.page = page;
        host.sent.clear();
        seq.Trans_init(0);
        while (t.TransMode == trans::kModeReadSequence) {
            Reply(0xA0);
            seq.Trans_end();
            if (seq.ReadSequenceRunning())
                seq.Trans_init(seq.TransStep() + 1);
        }
        return host.sent;
    }

    camlink::LinkData d;
    trans::TransData t;
    FakeHost host{d};
    trans::Sequencer seq{d, t, host};
};

TEST_F(SequencerTest, ReadSequenceOfEveryPage) {
    using Bytes = std::vector<std::uint8_t>;
    const std::vector<std::pair<int, std::vector<Bytes>>> table = {
        {trans::kPageDataWrite, {}},
        {trans::kPageAdjust, {{0x31, 0x37, 0x01}, {0x31, 0x23, 0x00}, {0x31, 0x3B, 0x01}}},
        {trans::kPageDebug, {}},
        {trans::kPageCcdDefect, {}},
        {trans::kPageRamDisplay, {}},
        {trans::kPageMenu1, {{0x31, 0x15, 0x02}}},
        {trans::kPageMenu2, {{0x31, 0x3B, 0x01}, {0x31, 0x3A, 0x00, 0xAB}, {0x31, 0x2A, 0x02}}},
    };
    for (const auto& [page, steps] : table) {
        t.ReplyKind = 9;
        EXPECT_EQ(RunSequence(page), steps) << "page " << page;
        EXPECT_EQ(t.TransMode, trans::kModeIdle) << "page " << page;
        EXPECT_EQ(t.ReplyKind, 0) << "page " << page;
        EXPECT_EQ(t.TransStep, static_cast<int>(steps.size())) << "page " << page;
    }
}

TEST_F(SequencerTest, PageChangedDuringASequenceIsNotReadFromTheMiddle) {
    host.page = trans::kPageMenu1;
    seq.Trans_init(0);
    host.page = trans::kPageMenu2;  // changed while a decoder's box was open
    host.sent.clear();
    seq.Trans_init(1);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(t.TransMode, trans::kModeIdle);
}

TEST_F(SequencerTest, RefusedStepReportsAndTheSequenceGoesOn) {
    host.page = trans::kPageAdjust;
    seq.Trans_init(0);
    Reply(0xE0);
    seq.Trans_end();  // no Adjust decoder wired: the generic one checks the status
    EXPECT_EQ(host.messages, std::vector<std::string>{" Error |ERR"});
    EXPECT_EQ(t.TransMode, trans::kModeReadSequence);  // restored: the next step follows
}

TEST_F(SequencerTest, GuardedDecodeRunsTheDecoderInModeThreeAndRestores) {
    int mode_seen = -1;
    seq.decoders.trans_end_adjust = [&] {
        mode_seen = t.TransMode;
        t.TransMode = trans::kModeReadSequence;  // whatever the decoder sets is overwritten
    };
    host.page = trans::kPageAdjust;
    t.TransMode = trans::kModeSingle;
    Reply(0xA0);
    seq.Trans_end();
    EXPECT_EQ(mode_seen, trans::kModeSingle);
    EXPECT_EQ(t.TransMode, trans::kModeIdle);

    t.TransMode = trans::kModeTransfer;
    seq.Trans_end();
    EXPECT_EQ(t.TransMode, trans::kModeTransfer);
}

TEST_F(SequencerTest, MenuRepliesEndTheSingleCommandBeforeTheirDecoder) {
    int mode_seen = -1;
    seq.decoders.menu2_tend = [&] { mode_seen = t.TransMode; };
    host.page = trans::kPageMenu2;
    t.TransMode = trans::kModeSingle;
    seq.Trans_end();
    EXPECT_EQ(mode_seen, trans::kModeIdle);
}

TEST_F(SequencerTest, PushSwitchReplyOnTheDebugPageIgnoresTheStatus) {
    host.page = trans::kPageDebug;
    t.TransMode = trans::kModeSingle;
    t.ReplyKind = trans::kReplySingle;
    Reply(0xE0);
    seq.Trans_end();
    EXPECT_EQ(t.TransMode, trans::kModeIdle);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SequencerTest, TransChkRefusesDuringSequencesSingleCommandsAndInFlight) {
    for (std::uint8_t mode : {0, 1, 2, 3}) {
        t.TransMode = mode;
        d.CommandBusy = 0;
        EXPECT_EQ(seq.Trans_chk(), mode == 1 || mode == 2) << int(mode);
        d.CommandBusy = 1;
        EXPECT_FALSE(seq.Trans_chk()) << int(mode);
    }
}

TEST_F(SequencerTest, PageChangeRunsTheNewPageOrRefuses) {
    host.page = trans::kPageDebug;
    t.TransMode = trans::kModeIdle;
    seq.PageControl1Change();
    EXPECT_TRUE(host.reset_visible);
    EXPECT_TRUE(host.exit_visible);
    EXPECT_EQ(t.TransMode, trans::kModeIdle);  // no read sequence

    host.page = trans::kPageMenu1;
    seq.PageControl1Change();
    EXPECT_FALSE(host.reset_visible);
    EXPECT_FALSE(host.exit_visible);
    EXPECT_EQ(host.sent.back(), (std::vector<std::uint8_t>{0x31, 0x15, 0x02}));

    host.page = trans::kPageMenu2;
    host.sent.clear();
    seq.PageControl1Change();  // a sequence is running
    EXPECT_EQ(host.messages.back(), "Page change ERROR.|Comm error");
    EXPECT_TRUE(host.sent.empty());
    EXPECT_FALSE(host.exit_visible);
}

}  // namespace
