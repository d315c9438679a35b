// How a control of the menu pages sends its command: marked as a single command before it
// goes out, so that a reply decoder firing the same control's handler sends nothing.
#pragma once

#include <cstdint>

#include "transactions/command_set.h"
#include "transactions/page_host.h"

namespace pages {

// TransMode 3, the payload, SrCommand, ReplyKind 9. The caller has asked Trans_chk first.
inline void SendSingle(trans::PageHost& host, const trans::Command& command) {
    host.Trans().TransMode = trans::kModeSingle;
    host.SrCommand(trans::Load(host.Link().TxFrame, command));
    host.Trans().ReplyKind = trans::kReplySingle;
}

// Sends unless Trans_chk refuses; a refused command is dropped and the control keeps what the
// operator gave it.
inline bool SendIfFree(trans::PageHost& host, const trans::Command& command) {
    if (!host.Trans_chk())
        return false;
    SendSingle(host, command);
    return true;
}

// The menu pages' Exit, as a screen reader tells it from the window's own Exit.
inline constexpr char16_t kExitStoringSettings[] =
    u"Exit: the camera stores the settings, then the program closes";

// A radio item index or track-bar position travels as its low byte.
inline std::uint8_t Low(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

// The camera refused the command it was sent.
using trans::kErrorText;
using trans::kErrorTitle;

}  // namespace pages
