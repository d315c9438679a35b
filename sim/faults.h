// The faults the virtual camera can be told to commit, so that the tool's error paths can be
// driven from tests and from the command line.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace sim {

// How many more times a fault is committed: 0 never, n > 0 the next n times, kEvery always.
inline constexpr int kEvery = -1;

// Uses up one turn of a fault; true when the fault is to be committed this time.
inline bool TakeTurn(int& times) {
    if (times == 0)
        return false;
    if (times > 0)
        --times;
    return true;
}

// Answers the commands whose payload begins with `prefix` with `status` instead of A0; such a
// command is not carried out.
struct StatusFault {
    std::vector<std::uint8_t> prefix;
    std::uint8_t status = 0xE0;
    int times = 1;
};

struct Faults {
    int corrupt_crc = 0;  // reply frames sent with a wrong CRC (a repeat after NAK counts too)
    int bad_etx = 0;      // reply frames sent with a wrong byte where ETX is due
    int truncate = 0;     // reply frames of which only the first half reaches the line
    int no_reply = 0;     // commands acknowledged but never answered with a reply frame
    int double_ack = 0;   // commands acknowledged twice
    std::vector<StatusFault> status;
    std::chrono::milliseconds delay{0};  // pause between the ACK and the reply frame
    int delay_times = kEvery;
    int hangup_after = -1;         // frames answered before the camera closes the line; -1 never
    bool hangup_in_block = false;  // close the line once a block frame has begun to arrive
    int pace_baud = 0;             // line rate the bytes leave at (10 bits a byte); 0 at once
    // A USB serial adapter's latency timer on the camera's bytes: they are passed on when 62
    // wait or this long after the first waiting one; 0 at once.
    std::chrono::milliseconds adapter_latency{0};
    bool silent = false;  // a dead camera: it answers nothing at all
};

}  // namespace sim
