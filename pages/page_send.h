// How the Debug and RAM Display pages send: their handlers do not all ask Trans_chk, so a
// command may be given while another is in flight. The send routine then refuses it with
// "Busy" and keeps the pending command held; the page leaves its own state (ReplyKind, the
// dump in progress) as it is, since the pending reply is decoded by them. True when the
// command went out.
#pragma once

#include "transactions/command_set.h"
#include "transactions/page_host.h"

namespace pages {

inline bool SendOrBusy(trans::PageHost& host, const trans::Command& command) {
    if (host.Link().CommandBusy != 0) {
        host.SrCommand(command.count);  // refused: "Busy"
        return false;
    }
    host.SrCommand(trans::Load(host.Link().TxFrame, command));
    return true;
}

}  // namespace pages
