// What the link layer needs of the window: status panels, message boxes, the cursor, the
// page control and the window's timers. The main window implements it; tests fake it.
#pragma once

#include <exception>
#include <string>

namespace camlink {

class LinkUi {
public:
    virtual ~LinkUi() = default;

    virtual void SetStatusPanel(int panel, const std::string& text) = 0;
    // Modal box with one OK button; returns when the operator has closed it.
    virtual void ShowMessage(const std::string& text, const std::string& title) = 0;
    // The program's standard error box for an exception's message.
    virtual void ShowException(const std::exception& e) = 0;
    virtual void BusyCursor() = 0;
    virtual void NormalCursor() = 0;
    virtual void SetPageControlEnabled(bool enabled) = 0;
    // Panel5 shown and at once hidden again, so the area under it is repainted.
    virtual void FlashPanel5() = 0;
    virtual void SetWindowSize(int width, int height) = 0;
    // 0 Application, 1 Adjust, 2 Debug, anything else no mode.
    virtual int OperatingMode() const = 0;
};

}  // namespace camlink
