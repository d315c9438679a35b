// A PageHost without a window or a port: it records what a page sends and shows, refuses
// like the real one while a command is in flight, and plays the camera's side of a command.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "link/frame.h"
#include "link/link_data.h"
#include "transactions/command_set.h"
#include "transactions/page_host.h"
#include "transactions/trans_data.h"

namespace testsupport {

class FakePageHost : public trans::PageHost {
  public:
    struct SentCommand {
        std::vector<std::uint8_t> payload;  // all 15 bytes, as they go out
        int count = 0;
    };

    FakePageHost() { trans.TransMode = trans::kModeIdle; }

    camlink::LinkData& Link() override { return link; }
    trans::TransData& Trans() override { return trans; }
    bool Trans_chk() override {
        return trans.TransMode != trans::kModeReadSequence &&
               trans.TransMode != trans::kModeSingle && link.CommandBusy == 0;
    }
    void SrCommand(int count) override {
        if (link.CommandBusy != 0) {
            ++busy_refusals;
            return;
        }
        camlink::FinishCommandFrame(link.TxFrame, count);
        link.CommandBusy = 1;
        page_control_enabled = false;
        sent.push_back({{link.TxFrame.begin() + 1, link.TxFrame.begin() + 16}, count});
    }
    void SetPageControlEnabled(bool enabled) override { page_control_enabled = enabled; }
    void ShowMessage(const std::string& text, const std::string& title) override {
        messages.emplace_back(text, title);
    }
    void StartDeadtimer() override { ++deadtimer_starts; }
    void SetAwcTimerEnabled(bool enabled) override { awc_timer = enabled; }
    const std::string& ShutterText(int position) const override {
        return kShutterText.at(static_cast<std::size_t>(position));
    }
    int OperatingMode() const override { return 0; }
    void SetActivePage(int page) override { active_page = page; }

    // The last payload's meaningful bytes; the rest must have gone out as zeros.
    std::vector<std::uint8_t> LastSent() const {
        const auto& s = sent.back();
        for (std::size_t k = static_cast<std::size_t>(s.count); k < s.payload.size(); ++k)
            EXPECT_EQ(s.payload[k], 0) << "byte " << k;
        return {s.payload.begin(), s.payload.begin() + s.count};
    }

    struct SendCase {
        const char* what;
        std::function<void()> act;
        std::vector<std::uint8_t> payload;
    };
    // Each act, from idle, sends exactly its payload as a single command.
    void ExpectEachSendsOnce(const std::vector<SendCase>& cases) {
        for (const SendCase& c : cases) {
            SCOPED_TRACE(c.what);
            link.CommandBusy = 0;
            trans = {trans::kModeIdle, 0, 0};
            sent.clear();

            c.act();

            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(LastSent(), c.payload);
            EXPECT_EQ(trans.TransMode, trans::kModeSingle);
            EXPECT_EQ(trans.ReplyKind, trans::kReplySingle);
        }
    }

    // A read step of the page's sequence goes out, as the sequencer sends it.
    void StartReadStep(const trans::Command& c) {
        trans.TransMode = trans::kModeReadSequence;
        trans.ReplyKind = trans::kReplySequence;
        camlink::FinishCommandFrame(link.TxFrame, trans::Load(link.TxFrame, c));
        link.CommandBusy = 1;
    }

    // The camera's reply frame arrives: the busy state ends and, as for the menu pages, a
    // single command's TransMode 3 becomes 1 before the page's decoder is called.
    void Reply(std::initializer_list<std::uint8_t> payload) {
        Arrive(payload);
        if (trans.TransMode == trans::kModeSingle)
            trans.TransMode = trans::kModeIdle;
    }

    // The reply frame is in RxFrame and the busy state has ended; nothing else has changed.
    void Arrive(std::initializer_list<std::uint8_t> payload) {
        link.RxFrame.fill(0);
        link.RxFrame[0] = camlink::STX;
        std::size_t k = 1;
        for (std::uint8_t b : payload)
            link.RxFrame.at(k++) = b;
        link.CommandBusy = 0;
    }

    camlink::LinkData link;
    trans::TransData trans;
    std::vector<SentCommand> sent;
    std::vector<std::pair<std::string, std::string>> messages;
    int busy_refusals = 0;
    int deadtimer_starts = 0;
    int active_page = -1;
    bool page_control_enabled = false;
    bool awc_timer = false;

    inline static const std::array<std::string, 16> kShutterText = {
        "0FF",    "1/100",  "1/120",  "1/180",  "1/250",  "1/350",  "1/500",  "1/750",
        "1/1000", "1/1500", "1/2000", "1/3000", "1/4000", "1/6000", "1/8000", "1/12000"};
};

}  // namespace testsupport
