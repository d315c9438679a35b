// What a page module needs of the main window: the shared frames and transaction state, the
// one send routine, message boxes and the timers it may start. Pages never touch the port.
#pragma once

#include <string>

#include "link/link_data.h"
#include "transactions/trans_data.h"

namespace trans {

class PageHost {
  public:
    virtual ~PageHost() = default;

    virtual camlink::LinkData& Link() = 0;
    virtual TransData& Trans() = 0;
    // True when a control handler may send now: TransMode neither 0 nor 3, nothing in flight.
    virtual bool Trans_chk() = 0;
    // Sends the payload now in Link().TxFrame with `count` meaningful bytes ("Busy" if busy).
    virtual void SrCommand(int count) = 0;
    // The page control takes input again although a command may still be in flight.
    virtual void SetPageControlEnabled(bool enabled) = 0;
    // Modal box with one OK button.
    virtual void ShowMessage(const std::string& text, const std::string& title) = 0;
    // Starts the 1-ms timer whose first tick closes the port and the window.
    virtual void StartDeadtimer() = 0;
    // The 3100-ms timer that gives the AWC button back after a trigger.
    virtual void SetAwcTimerEnabled(bool enabled) = 0;
    // The shutter speed texts, indexed by the shutter track bar's position 0..15.
    virtual const std::string& ShutterText(int position) const = 0;
    // 0 Application, 1 Adjust, 2 Debug, other: no mode.
    virtual int OperatingMode() const = 0;
    // Brings a page to the front from code: no page-change check and no read sequence.
    virtual void SetActivePage(int page) = 0;
};

}  // namespace trans
