// A LinkUi that records what the link layer showed, for tests without a window.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "link/link_ui.h"

namespace testsupport {

// Every call from the link layer is recorded in a public field, so a test drives the link code and
// then reads or sets these fields directly; no window is needed.
class FakeLinkUi : public camlink::LinkUi {
  public:
    // panels.at() throws std::out_of_range for any panel outside 0 to 3, so a wrong panel index
    // ends the test with an exception instead of writing past the array.
    void SetStatusPanel(int panel, const std::string& text) override { panels.at(panel) = text; }
    std::string StatusPanelText(int panel) const override { return panels.at(panel); }
    void ShowMessage(const std::string& text, const std::string& title) override {
        messages.emplace_back(text, title);
        if (on_message)
            on_message();
    }
    void ShowException(const std::exception& e) override { exceptions.emplace_back(e.what()); }
    void BusyCursor() override { ++cursor_depth; }
    // Any NormalCursor call resets the depth to zero at once, however many BusyCursor calls came
    // before, so a test can check that the busy cursor was counted and that it was cleared.
    void NormalCursor() override { cursor_depth = 0; }
    void SetPageControlEnabled(bool enabled) override { page_control_enabled = enabled; }
    void FlashPanel5() override { ++panel5_flashes; }
    void SetWindowSize(int width, int height) override { window_size = {width, height}; }
    int OperatingMode() const override { return mode; }
    void Diagnostic(const std::string& line) override { diagnostics.push_back(line); }

    std::array<std::string, 4> panels;
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<std::string> exceptions;
    std::vector<std::string> diagnostics;
    // Called only after the message has been appended to messages, so the callback already sees it
    // there; an empty function is skipped.
    std::function<void()> on_message;  // runs while the "modal box" is open
    int cursor_depth = 0;
    bool page_control_enabled = false;
    int panel5_flashes = 0;
    std::pair<int, int> window_size{0, 0};
    // Returned by OperatingMode(); a test sets it before the link code asks.
    int mode = 0;
};

}  // namespace testsupport
