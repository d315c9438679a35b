// The transaction sequencer: one command in flight, the read sequence of each page, and the
// routing of every confirmed reply to the decoder of the page on show.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "link/link_data.h"
#include "link/link_ui.h"
#include "transactions/trans_data.h"

namespace trans {

// Page indices of the page control.
enum Page : int {
    kPageDataWrite = 0,
    kPageAdjust = 1,
    kPageDebug = 2,
    kPageCcdDefect = 3,
    kPageRamDisplay = 4,
    kPageMenu1 = 5,
    kPageMenu2 = 6,
};

// What the sequencer needs of the window.
class SequencerHost {
  public:
    virtual ~SequencerHost() = default;
    virtual int ActivePage() const = 0;
    virtual void SrCommand(int count) = 0;
    virtual void ShowMessage(const std::string& text, const std::string& title) = 0;
    virtual void SetResetVisible(bool visible) = 0;
    virtual void SetExitVisible(bool visible) = 0;
};

// The decoders of the pages, wired by the window as the pages exist. A reply that reaches a
// callback nobody wired raises NotWired naming it: a page that forgot one shows it in the
// error box at its first reply, rather than losing the reply without a word.
struct PageDecoders {
    std::function<void()> menu1_tend;
    std::function<void()> menu2_tend;
    std::function<void()> trans_end_adjust;
    std::function<void()> trans_end_kizu;
    std::function<void()> debug_tend;
    std::function<void()> Trans_rd_dbg;
    std::function<void()> Trans_end_ctop;
    // Data Write page: the block copy to the camera has been confirmed (kind 5 or 11).
    std::function<void(int reply_kind)> block_copy_done;
    // Debug page: the next line of the data file to the camera (kind 5).
    std::function<void()> data_copy_next;
    // A copy's command was refused (kind 5, 6 or 12): the copy stops there. Optional.
    std::function<void(int reply_kind)> copy_refused;
    // Adjust page's preset buttons follow the ATW check box.
    std::function<void()> Trans_cstm_hidden;
};

class NotWired : public std::logic_error {
  public:
    explicit NotWired(const std::string& name)
        : std::logic_error("Reply handler not wired: " + name) {}
};

class Sequencer : public camlink::ReplySink {
  public:
    Sequencer(camlink::LinkData& link, TransData& trans, SequencerHost& host);

    PageDecoders decoders;

    bool Trans_chk() const;
    void Trans_init(int step) override;
    // Should a decoder throw, the transaction ends there (TransMode idle) and the exception
    // goes on to the error box.
    void Trans_end() override;
    bool ReadSequenceRunning() const override { return t_.TransMode == kModeReadSequence; }
    int TransStep() const override { return t_.TransStep; }
    void trans_end_cstm();
    void Trans_cstm_hidden();
    void PageControl1Change();

  private:
    void Dispatch();
    void GuardedDecode(const std::function<void()>& decoder);
    bool StatusCheck();
    // StatusCheck for a reply of a copy, which a refusal stops.
    bool CopyStatusCheck();

    camlink::LinkData& d_;
    TransData& t_;
    SequencerHost& host_;
    int sequence_page_ = -1;  // the page whose read sequence began last
};

}  // namespace trans
