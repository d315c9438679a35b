// The real sequencer in front of a page under test, for pages whose replies are routed by it
// (guarded decode, the page's epilogue): the camera's answer goes through Trans_end, and a
// read sequence goes on step by step as the link supervisor drives it.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "tests/pages/fake_page_host.h"
#include "transactions/sequencer.h"

namespace testsupport {

class PageSequencer : public trans::SequencerHost {
  public:
    PageSequencer(FakePageHost& host, int page) : host_(host), page_(page) {}

    int ActivePage() const override { return page_; }
    void SrCommand(int count) override { host_.SrCommand(count); }
    void ShowMessage(const std::string& text, const std::string& title) override {
        host_.ShowMessage(text, title);
    }
    void SetResetVisible(bool) override {}
    void SetExitVisible(bool) override {}

    // The camera answers the command in flight, and the link supervisor hands the reply on.
    void Answer(std::initializer_list<std::uint8_t> payload) {
        host_.Arrive(payload);
        seq.Trans_end();
        if (seq.ReadSequenceRunning())
            seq.Trans_init(seq.TransStep() + 1);
    }

  private:
    FakePageHost& host_;
    int page_;

  public:
    trans::Sequencer seq{host_.link, host_.trans, *this};
};

}  // namespace testsupport
