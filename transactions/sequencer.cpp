#include "transactions/sequencer.h"

#include <vector>

#include "transactions/command_set.h"

namespace trans {

namespace {

// The read sequence of each page, by page index: each reply is decoded before the next
// step is sent.
const std::vector<Command>& ReadSequence(int page) {
    static const std::vector<Command> kNone;
    static const std::vector<Command> kAdjust = {cmd::PwmRefRead(), cmd::WbModeRead(),
                                                 cmd::ExtSyncUseRead()};
    static const std::vector<Command> kMenu1 = {cmd::Menu1BlockRead()};
    static const std::vector<Command> kMenu2 = {cmd::ExtSyncUseRead(), cmd::PhaseMaxRead(),
                                                cmd::Menu2BlockRead()};
    switch (page) {
        case kPageAdjust:
            return kAdjust;
        case kPageMenu1:
            return kMenu1;
        case kPageMenu2:
            return kMenu2;
        default:
            return kNone;
    }
}

// The callback a reply has reached; NotWired when no page has wired it.
template <class Callback>
const Callback& Wired(const Callback& callback, const char* name) {
    if (!callback)
        throw NotWired(name);
    return callback;
}

}  // namespace

Sequencer::Sequencer(camlink::LinkData& link, TransData& trans, SequencerHost& host)
    : d_(link), t_(trans), host_(host) {}

bool Sequencer::Trans_chk() const {
    return t_.TransMode != kModeReadSequence && t_.TransMode != kModeSingle && !d_.CommandBusy;
}

void Sequencer::Trans_init(int step) {
    t_.TransMode = kModeReadSequence;
    t_.TransStep = step;
    t_.ReplyKind = kReplySequence;
    const int page = host_.ActivePage();
    if (step == 0)
        sequence_page_ = page;
    const auto& sequence = ReadSequence(page);
    // The page may have changed while a decoder's box was open ("Page change ERROR." then
    // left the new page unread): a page is never read from the middle.
    const bool other_page = step > 0 && page != sequence_page_;
    if (step < 0 || step >= static_cast<int>(sequence.size()) || other_page) {
        t_.TransMode = kModeIdle;
        return;
    }
    host_.SrCommand(Load(d_.TxFrame, sequence[static_cast<std::size_t>(step)]));
}

bool Sequencer::StatusCheck() {
    if (Done(d_))
        return true;
    host_.ShowMessage(kErrorText, kErrorTitle);
    return false;
}

bool Sequencer::CopyStatusCheck() {
    // The copy ends here; its page says so, in the line trace too.
    if (!Done(d_) && decoders.copy_refused)
        decoders.copy_refused(t_.ReplyKind);
    return StatusCheck();
}

void Sequencer::trans_end_cstm() {
    if (!Done(d_))
        host_.ShowMessage(kErrorText, kErrorTitle);
}

void Sequencer::Trans_cstm_hidden() {
    Wired(decoders.Trans_cstm_hidden, "Trans_cstm_hidden")();
}

void Sequencer::GuardedDecode(const std::function<void()>& decoder) {
    const std::uint8_t before = t_.TransMode;
    t_.TransMode = kModeSingle;
    decoder();
    t_.TransMode = before == kModeSingle ? kModeIdle : before;
}

void Sequencer::Trans_end() {
    try {
        Dispatch();
    } catch (...) {
        // The link supervisor continues no sequence after a throw and no decoder is left to
        // finish a transfer: nothing is under way any more, and the operator may go on.
        t_.TransMode = kModeIdle;
        throw;
    }
}

void Sequencer::Dispatch() {
    const std::uint8_t kind = t_.ReplyKind;
    const bool transfer = t_.TransMode == kModeTransfer;
    const auto cstm = [this] { trans_end_cstm(); };

    switch (host_.ActivePage()) {
        case kPageDataWrite:
            if (kind == kReplyToCameraDsp || kind == kReplyToCameraMpu) {
                if (transfer) {
                    t_.TransMode = kModeIdle;
                    Wired(decoders.block_copy_done, "block_copy_done")(kind);
                }
            } else if (kind == kReplyFromCameraDsp || kind == kReplyFromCameraMpu) {
                if (transfer && CopyStatusCheck())
                    Wired(decoders.Trans_end_ctop, "Trans_end_ctop")();
            } else {
                GuardedDecode(cstm);
                Trans_cstm_hidden();
            }
            return;

        case kPageAdjust:
            GuardedDecode(Wired(decoders.trans_end_adjust, "trans_end_adjust"));
            Trans_cstm_hidden();
            return;

        case kPageDebug:
            if (kind == kReplyDspRegister || kind == kReplyDspEeprom || kind == kReplyMpuEeprom) {
                if (StatusCheck() && SentRead(d_))
                    Wired(decoders.Trans_rd_dbg, "Trans_rd_dbg")();
            } else if (kind == kReplyToCameraDsp) {
                if (transfer && CopyStatusCheck())
                    Wired(decoders.data_copy_next, "data_copy_next")();
            } else if (kind == kReplyFromCameraDsp) {
                if (transfer && CopyStatusCheck())
                    Wired(decoders.Trans_end_ctop, "Trans_end_ctop")();
            } else if (kind == kReplySingle) {
                t_.TransMode = kModeIdle;
            } else {
                GuardedDecode(cstm);
            }
            Trans_cstm_hidden();
            return;

        case kPageCcdDefect:
            if (kind == kReplySingle) {
                Wired(decoders.trans_end_kizu, "trans_end_kizu")();
                t_.TransMode = kModeIdle;
            } else {
                GuardedDecode(cstm);
            }
            return;

        case kPageRamDisplay:
            Wired(decoders.debug_tend, "debug_tend")();
            return;

        case kPageMenu1:
        case kPageMenu2:
            if (t_.TransMode == kModeSingle)
                t_.TransMode = kModeIdle;
            if (host_.ActivePage() == kPageMenu1) {
                Wired(decoders.menu1_tend, "menu1_tend")();
            } else {
                Wired(decoders.menu2_tend, "menu2_tend")();
            }
            return;

        default:
            return;
    }
}

void Sequencer::PageControl1Change() {
    // The Debug page gives the tabs back while a register write is still awaited: the new
    // page's read must not overwrite the command whose reply is pending.
    if (t_.TransMode != kModeIdle || d_.CommandBusy) {
        host_.ShowMessage("Page change ERROR.", "Comm error");
        return;
    }
    Trans_init(0);
    const int page = host_.ActivePage();
    host_.SetResetVisible(page == kPageDebug);
    host_.SetExitVisible(page != kPageMenu1 && page != kPageMenu2);
}

}  // namespace trans
