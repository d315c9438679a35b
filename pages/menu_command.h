// How a control of the menu pages sends its command: marked as a single command before it
// goes out, so that a reply decoder firing the same control's handler sends nothing.
#pragma once

#include "transactions/command_set.h"
#include "transactions/page_host.h"

namespace pages {

// TransMode 3, the payload, SrCommand, ReplyKind 9. The caller has asked Trans_chk first.
inline void SendSingle(trans::PageHost& host, const trans::Command& command) {
    host.Trans().TransMode = trans::kModeSingle;
    host.SrCommand(trans::Load(host.Link().TxFrame, command));
    host.Trans().ReplyKind = trans::kReplySingle;
}

// The camera refused the command it was sent.
inline constexpr const char* kErrorText = " Error ";
inline constexpr const char* kErrorTitle = "ERR";

}  // namespace pages
