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
// command is not carried out. A block frame is matched by its block code alone (72 for a DSP
// block of type FF): a refused block is not stored.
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
    // The camera's previous reply frame sent once more after the ACK of a command, before that
    // command's reply: a camera that missed the tool's ACK of its last reply.
    int repeat_reply = 0;
    // Before the reply to a read, a reply for another address of the same group (the last
    // address byte it repeats has its top bit changed) with other data.
    int stray_reply = 0;
    // Frames answered before the camera acknowledges frames but answers none and babbles
    // instead: every babble_period a reply frame with a wrong byte where ETX is due, then a
    // good reply frame to a read nobody sends (DSP EEPROM FFFF); -1 never.
    int babble_after = -1;
    std::chrono::milliseconds babble_period{5};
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
    int silent_after = -1;  // frames answered before the camera falls silent; -1 never
};

}  // namespace sim
