// The sequencer on its own: the read sequence of every page, the routing of replies by page
// and reply kind, the guarded decode, and the page change guard.
#include "transactions/sequencer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "transactions/command_set.h"

namespace {

class FakeHost : public trans::SequencerHost {
  public:
    // The fake and the sequencer share one LinkData by reference, so the TxFrame the sequencer
    // fills is the one SrCommand reads.
    explicit FakeHost(camlink::LinkData& d) : d_(d) {}
    int ActivePage() const override { return page; }
    // Finishes the frame with the sequencer's count, then keeps the count bytes after byte 0, so
    // each entry in sent is the command as the tables spell it, e.g. {0x31, 0x15, 0x02} for a
    // count of 3.
    void SrCommand(int count) override {
        camlink::FinishCommandFrame(d_.TxFrame, count);
        sent.emplace_back(d_.TxFrame.begin() + 1, d_.TxFrame.begin() + 1 + count);
    }
    // Text and title are joined with '|' so one string comparison checks both, as in " Error
    // |ERR".
    void ShowMessage(const std::string& text, const std::string& title) override {
        messages.push_back(text + "|" + title);
    }
    void SetResetVisible(bool visible) override { reset_visible = visible; }
    void SetExitVisible(bool visible) override { exit_visible = visible; }

    // The sequencer asks the host for the page rather than holding it, so a test can change the
    // page between calls.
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
    // Every decoder wired, doing nothing, as the pages would once they exist.
    void WireAll() {
        // A no-op goes in every decoder slot, since a reply that reaches an empty slot throws
        // NotWired. block_copy_done takes an int, so it gets its own lambda.
        auto& w = seq.decoders;
        for (auto* f :
             {&w.menu1_tend, &w.menu2_tend, &w.trans_end_adjust, &w.trans_end_kizu, &w.debug_tend,
              &w.Trans_rd_dbg, &w.Trans_end_ctop, &w.data_copy_next, &w.Trans_cstm_hidden}) {
            *f = [] {};
        }
        w.block_copy_done = [](int) {};
    }
    // Byte 1 of RxFrame carries the status. The tests use 0xA0 for an accepted reply and 0xE0 for
    // a refused one.
    void Reply(std::uint8_t status) { d.RxFrame[1] = status; }
    // Runs the read sequence of the page as the link supervisor does, answering each step.
    std::vector<std::vector<std::uint8_t>> RunSequence(int page) {
        // Trans_init(0) sends the first step. Each pass answers 0xA0 and ends the step, and while
        // the sequencer reports a running sequence it sends TransStep + 1. The loop stops once
        // TransMode leaves the read-sequence mode.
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

    // Declaration order matters: d and t are built before host and seq, which hold references to
    // them.
    camlink::LinkData d;
    trans::TransData t;
    FakeHost host{d};
    trans::Sequencer seq{d, t, host};
};

TEST_F(SequencerTest, ReadSequenceOfEveryPage) {
    WireAll();
    using Bytes = std::vector<std::uint8_t>;
    // Each page is listed with the commands its read sequence must send, in order. An empty list
    // means the page sends nothing on entry.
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
        // ReplyKind is set to a non-zero value before each run, so the check that it ends at 0
        // shows the sequence cleared it.
        t.ReplyKind = 9;
        EXPECT_EQ(RunSequence(page), steps) << "page " << page;
        EXPECT_EQ(t.TransMode, trans::kModeIdle) << "page " << page;
        EXPECT_EQ(t.ReplyKind, 0) << "page " << page;
        // TransStep ends equal to the number of steps sent, e.g. 3 for the Adjust page.
        EXPECT_EQ(t.TransStep, static_cast<int>(steps.size())) << "page " << page;
    }
}

TEST_F(SequencerTest, PageChangedDuringASequenceIsNotReadFromTheMiddle) {
    host.page = trans::kPageMenu1;
    // A sequence is started for Menu1. Asking for step 1 after the page became Menu2 must send
    // nothing and go idle, not send Menu2's second command.
    seq.Trans_init(0);
    host.page = trans::kPageMenu2;  // changed while a decoder's box was open
    host.sent.clear();
    seq.Trans_init(1);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(t.TransMode, trans::kModeIdle);
}

TEST_F(SequencerTest, RefusedStepReportsAndTheSequenceGoesOn) {
    WireAll();
    // The Adjust decoder hands the reply to trans_end_cstm. The 0xE0 status must raise the " Error
    // " box yet leave the read-sequence mode in place for the next step.
    seq.decoders.trans_end_adjust = [this] { seq.trans_end_cstm(); };
    host.page = trans::kPageAdjust;
    seq.Trans_init(0);
    Reply(0xE0);
    seq.Trans_end();
    EXPECT_EQ(host.messages, std::vector<std::string>{" Error |ERR"});
    EXPECT_EQ(t.TransMode, trans::kModeReadSequence);  // restored: the next step follows
}

TEST_F(SequencerTest, GuardedDecodeRunsTheDecoderInModeThreeAndRestores) {
    WireAll();
    int mode_seen = -1;
    // The decoder records the mode it sees and then changes it. The test checks that it saw the
    // single mode and that the mode still ends idle.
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

    // A transfer-mode reply on the Adjust page leaves TransMode as it was.
    t.TransMode = trans::kModeTransfer;
    seq.Trans_end();
    EXPECT_EQ(t.TransMode, trans::kModeTransfer);
}

// Every callback the dispatch can reach, reached with nothing wired: the reply is not lost
// without a word but raises an error naming the callback, and the transaction is over.
TEST_F(SequencerTest, ReplyReachingAnUnwiredCallbackNamesItAndEndsTheTransaction) {
    // Each case sets the page, reply kind and mode that must route the reply to the one named
    // callback.
    struct Case {
        int page;
        std::uint8_t kind;
        std::uint8_t mode;
        const char* callback;
    };
    const Case cases[] = {
        {trans::kPageDataWrite, 5, trans::kModeTransfer, "block_copy_done"},
        {trans::kPageDataWrite, 12, trans::kModeTransfer, "Trans_end_ctop"},
        {trans::kPageDataWrite, trans::kReplySingle, trans::kModeSingle, "Trans_cstm_hidden"},
        {trans::kPageAdjust, trans::kReplySequence, trans::kModeReadSequence, "trans_end_adjust"},
        {trans::kPageDebug, 13, trans::kModeSingle, "Trans_rd_dbg"},
        {trans::kPageDebug, 5, trans::kModeTransfer, "data_copy_next"},
        {trans::kPageDebug, 6, trans::kModeTransfer, "Trans_end_ctop"},
        {trans::kPageDebug, trans::kReplySingle, trans::kModeSingle, "Trans_cstm_hidden"},
        {trans::kPageCcdDefect, trans::kReplySingle, trans::kModeSingle, "trans_end_kizu"},
        {trans::kPageRamDisplay, 1, trans::kModeSingle, "debug_tend"},
        {trans::kPageMenu1, trans::kReplySingle, trans::kModeSingle, "menu1_tend"},
        {trans::kPageMenu2, trans::kReplySequence, trans::kModeReadSequence, "menu2_tend"},
    };
    for (const Case& c : cases) {
        host.page = c.page;
        t.ReplyKind = c.kind;
        t.TransMode = c.mode;
        d.TxFrame[1] = 0x31;  // a read, for the Debug page's register replies
        Reply(0xA0);
        try {
            seq.Trans_end();
            // Reaching this line means Trans_end returned normally, so the expected callback was
            // never called.
            ADD_FAILURE() << c.callback << " was skipped on page " << c.page;
        } catch (const trans::NotWired& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Reply handler not wired: ") + c.callback);
        }
        // Thrown or not, the transaction must end idle.
        EXPECT_EQ(t.TransMode, trans::kModeIdle) << c.callback;
    }
}

TEST_F(SequencerTest, DecoderThatThrowsEndsTheTransaction) {
    // The exception leaves Trans_end unchanged. In both sequence and single mode, TransMode is
    // still set idle first.
    seq.decoders.trans_end_adjust = [] { throw std::runtime_error("file error"); };
    host.page = trans::kPageAdjust;
    for (std::uint8_t mode : {trans::kModeReadSequence, trans::kModeSingle}) {
        t.TransMode = mode;
        EXPECT_THROW(seq.Trans_end(), std::runtime_error);
        EXPECT_EQ(t.TransMode, trans::kModeIdle) << int(mode);
    }
}

TEST_F(SequencerTest, MenuRepliesEndTheSingleCommandBeforeTheirDecoder) {
    int mode_seen = -1;
    // Recording the mode inside the decoder shows the single command is already over, idle, before
    // the Menu2 decoder runs.
    seq.decoders.menu2_tend = [&] { mode_seen = t.TransMode; };
    host.page = trans::kPageMenu2;
    t.TransMode = trans::kModeSingle;
    seq.Trans_end();
    EXPECT_EQ(mode_seen, trans::kModeIdle);
}

TEST_F(SequencerTest, PushSwitchReplyOnTheDebugPageIgnoresTheStatus) {
    WireAll();
    host.page = trans::kPageDebug;
    t.TransMode = trans::kModeSingle;
    // On the Debug page a single-kind reply is the push-switch one. Even with the 0xE0 status it
    // ends idle and raises no message.
    t.ReplyKind = trans::kReplySingle;
    Reply(0xE0);
    seq.Trans_end();
    EXPECT_EQ(t.TransMode, trans::kModeIdle);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SequencerTest, TransChkRefusesDuringSequencesSingleCommandsAndInFlight) {
    // Trans_chk allows only modes 1 and 2 with no command in flight. CommandBusy = 1 refuses every
    // mode.
    for (std::uint8_t mode : {0, 1, 2, 3}) {
        t.TransMode = mode;
        d.CommandBusy = 0;
        EXPECT_EQ(seq.Trans_chk(), mode == 1 || mode == 2) << int(mode);
        d.CommandBusy = 1;
        EXPECT_FALSE(seq.Trans_chk()) << int(mode);
    }
}

TEST_F(SequencerTest, PageChangeRunsTheNewPageOrRefuses) {
    // The Debug page has no read sequence: both buttons are shown and the mode stays idle.
    host.page = trans::kPageDebug;
    t.TransMode = trans::kModeIdle;
    seq.PageControl1Change();
    EXPECT_TRUE(host.reset_visible);
    EXPECT_TRUE(host.exit_visible);
    EXPECT_EQ(t.TransMode, trans::kModeIdle);  // no read sequence

    // Menu1 hides both buttons and starts its read sequence with the block read.
    host.page = trans::kPageMenu1;
    seq.PageControl1Change();
    EXPECT_FALSE(host.reset_visible);
    EXPECT_FALSE(host.exit_visible);
    EXPECT_EQ(host.sent.back(), (std::vector<std::uint8_t>{0x31, 0x15, 0x02}));

    // Menu1's sequence from the step above is still running, so the change to Menu2 is refused
    // with a message and nothing is sent.
    host.page = trans::kPageMenu2;
    host.sent.clear();
    seq.PageControl1Change();  // a sequence is running
    EXPECT_EQ(host.messages.back(), "Page change ERROR.|Comm error");
    EXPECT_TRUE(host.sent.empty());
    EXPECT_FALSE(host.exit_visible);

    // Idle, but a Debug page write still awaits its reply.
    t.TransMode = trans::kModeIdle;
    d.CommandBusy = 1;
    // The copy shows that a refused change leaves the frame awaiting its reply untouched.
    const auto held = d.TxFrame;
    host.messages.clear();
    seq.PageControl1Change();
    EXPECT_EQ(host.messages, std::vector<std::string>{"Page change ERROR.|Comm error"});
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(d.TxFrame, held);
}

}  // namespace
