// The frames and link state shared by the pages, the supervisor and the receive parser.
// One instance lives in the main window; everything here is used on the event thread only.
#pragma once

#include <cstdint>
#include <string>

#include "link/frame.h"

namespace camlink {

class LineTrace;

struct LinkData {
    CommandFrame TxFrame{};  // the last command, kept until the next one is written
    ReceiveFrame RxFrame{};  // not cleared between frames

    // Receive parser.
    std::uint8_t RxParseState = 0;
    int RxCount = 0;
    std::uint16_t RxCrc = 0;
    std::uint8_t RxEtx = 0;
    std::string CameraId;  // at most 16 characters collected between frames

    // Link supervisor.
    std::uint8_t LinkState = 0;  // 0 connecting, 1 idle or awaiting ACK, 2 awaiting the reply
    std::uint8_t CommandBusy = 0;
    std::int32_t ReplyTicks = -1;
    std::int32_t RetriesLeft = 0;
    std::int32_t NoAckExpected = 0;
    std::int32_t ConnectTicks = 0;
    std::int32_t ConnectAttempts = 0;

    // The line trace, while one is written (--trace); whoever opened it owns it.
    LineTrace* Trace = nullptr;

    std::uint8_t T(int k) const { return TxFrame[k + 1]; }  // payload byte k sent
    std::uint8_t R(int k) const { return RxFrame[k + 1]; }  // payload byte k received
};

}  // namespace camlink
