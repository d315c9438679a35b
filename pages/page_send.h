// How the Debug and RAM Display pages send: their handlers do not all ask Trans_chk, so a
// command may be given while another is in flight. The send routine then refuses it with
// "Busy"; the held payload and ReplyKind are left alone, since the reply decoders read them to
// know what the pending reply answers. True when the command went out.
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
