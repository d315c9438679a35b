// What the link layer needs of the window: status panels, message boxes, the cursor, the
// page control, the window's size and timers. The main window implements it; tests fake it.
#pragma once

#include <exception>
#include <string>

#include "link/frame.h"

namespace camlink {

class LinkUi {
  public:
    virtual ~LinkUi() = default;

    virtual void SetStatusPanel(int panel, const std::string& text) = 0;
    // What a panel shows now. Nothing by default.
    virtual std::string StatusPanelText(int /*panel*/) const { return {}; }
    // Modal box with one OK button; returns when the operator has closed it.
    virtual void ShowMessage(const std::string& text, const std::string& title) = 0;
    // The box with which the link gives up, `details` below its text: what was tried and why.
    // The box alone by default.
    virtual void ShowGiveUp(const std::string& text, const std::string& title,
                            const std::string& /*details*/) {
        ShowMessage(text, title);
    }
    // The program's standard error box for an exception's message.
    virtual void ShowException(const std::exception& e) = 0;
    virtual void BusyCursor() = 0;
    virtual void NormalCursor() = 0;
    virtual void SetPageControlEnabled(bool enabled) = 0;
    // The page control given back when a reply has been handled. The window may wait until
    // its event loop's turn is over, as the next command often takes it again at once.
    virtual void GiveBackPageControl() { SetPageControlEnabled(true); }
    // Panel5 shown and at once hidden again, so the area under it is repainted.
    virtual void FlashPanel5() = 0;
    virtual void SetWindowSize(int width, int height) = 0;
    // 0 Application, 1 Adjust, 2 Debug, anything else no mode.
    virtual int OperatingMode() const = 0;
    // One line in English for the technician's terminal: what the link connected to, waits
    // for or gave up on; the boxes keep their own texts. Nothing by default.
    virtual void Diagnostic(const std::string& /*line*/) {}
    // The link is up: the window may name the camera (its identification as the terminal shows
    // it) and its device. Nothing by default.
    virtual void ShowConnected(const std::string& /*camera_id*/, const std::string& /*device*/) {}
};

// The window's timers and its end, as the link supervisor drives them.
class LinkTimers {
  public:
    virtual ~LinkTimers() = default;
    virtual void SetSendTimerEnabled(bool enabled) = 0;   // 500 ms, connection
    virtual void SetReplyTimerEnabled(bool enabled) = 0;  // 500 ms, reply supervision
    virtual void SetDeadtimerEnabled(bool enabled) = 0;   // 1 ms, deferred shutdown
    // Closes the main window, which ends the program.
    virtual void CloseWindow() = 0;
};

// The transaction engine as the link supervisor sees it.
class ReplySink {
  public:
    virtual ~ReplySink() = default;
    virtual void Trans_init(int step) = 0;
    virtual void Trans_end() = 0;
    // True while a page's read sequence runs (TransMode 0).
    virtual bool ReadSequenceRunning() const = 0;
    virtual int TransStep() const = 0;
};

// Whether a good frame from the camera (`frame`: start byte, payload, ETX) is the reply to the
// command in flight (`command`, as it went on the line). When it is not, `what` gets a few
// words for the line trace on what it is instead ("a reply to read DSP EEPROM 0010 while 0011
// is awaited"). The command set provides it, as it alone knows each read's address bytes.
using ReplyMatcher = bool (*)(const CommandFrame& command, const ReceiveFrame& frame,
                              std::string* what);

}  // namespace camlink
