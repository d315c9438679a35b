/*
 * Builds the line trace's text for replies. ReplyForTrace works out which command a reply answers
 * and its status; for a read the camera carried out, it adds the data. ReadData gets that data by
 * loading the read and the reply into a scratch LinkData and calling the command set's own
 * readers. TraceWords gives the trace decoder ReplyForTrace and CommandWithValue in one static
 * table.
 */
#include "transactions/trace_words.h"

#include <algorithm>
#include <array>

#include "link/hex.h"
#include "link/link_data.h"
#include "transactions/command_set.h"

namespace trans {

namespace {

using camlink::ByteToHex;
using camlink::WordToHex;

// The data of a reply to the read `read`, through the command set's own readers.
std::string ReadData(const std::uint8_t* read, const std::uint8_t* reply) {
    // The readers take their bytes from TxFrame and RxFrame with the start byte at index 0, so
    // each payload goes in from index 1.
    camlink::LinkData d;
    std::copy_n(read, camlink::kPayloadSize, d.TxFrame.begin() + 1);
    std::copy_n(reply, camlink::kPayloadSize, d.RxFrame.begin() + 1);
    // Chosen by the read's group byte: block and record groups get labelled fields, and the rest
    // go through ReadValue.
    switch (read[1]) {
        case 0x15: {
            const Menu1Block m = ReadMenu1Block(d);
            return "chroma " + ByteToHex(m.chroma) + ", brightness " + ByteToHex(m.brightness) +
                   ", sharpness " + ByteToHex(m.sharpness) + ", tint " + ByteToHex(m.tint);
        }
        case 0x2A: {
            const Menu2Block m = ReadMenu2Block(d);
            return "AGC " + ByteToHex(m.agc) + ", shutter " + ByteToHex(m.shutter) +
                   ", BLC level " + ByteToHex(m.blc_level) + ", W/B " + ByteToHex(m.wb) +
                   ", switches " + ByteToHex(m.flags) + ", zoom " + ByteToHex(m.zoom_x16) +
                   ", phase " + WordToHex(m.phase);
        }
        case 0x36: {
            const DefectRecord r = ReadDefectRecord(d);
            return "odd X " + WordToHex(r.x_odd) + " Y " + WordToHex(r.y_odd) + " peek " +
                   WordToHex(r.peek_odd) + ", even X " + WordToHex(r.x_even) + " Y " +
                   WordToHex(r.y_even) + " peek " + WordToHex(r.peek_even);
        }
        case kGroupRam: {
            // Two bytes of a RAM row, at the address read and the one after it.
            const std::uint16_t at = SentAddress(d);
            const auto bytes = ReadRamBytes(d);
            return WordToHex(at) + " " + ByteToHex(bytes[0]) + ", " +
                   WordToHex(static_cast<std::uint16_t>(at + 1)) + " " + ByteToHex(bytes[1]);
        }
        case 0x23:
        case 0x37:
        case 0x3B:
            // For these groups ReadValue takes a single byte from R[3], shown as two hex digits.
            return ByteToHex(static_cast<std::uint8_t>(ReadValue(d)));
        default: {
            // A value of -1 means the group carries no single value, and the trace then shows no
            // data.
            const int value = ReadValue(d);
            return value < 0 ? std::string() : WordToHex(static_cast<std::uint16_t>(value));
        }
    }
}

}  // namespace

std::string ReplyForTrace(const std::uint8_t* command, const std::uint8_t* reply) {
    // The command the reply is credited to; it starts as the one sent.
    std::array<std::uint8_t, camlink::kPayloadSize> answered{};
    std::copy_n(command, answered.size(), answered.begin());
    std::string awaited;
    if (command[0] == kCodeRead) {
        // The group byte and its sub-address bytes, which a read's reply repeats from byte 1 on; a
        // write's reply is never compared.
        const int repeated = 1 + ReadSubAddressBytes(command[1]);
        if (!std::equal(command + 1, command + 1 + repeated, reply + 1)) {
            // The reply to another read: named by the address bytes it repeats.
            answered.fill(0);
            answered[0] = kCodeRead;
            // Rebuilt from the reply's own group and sub-address bytes, with the rest zeroed, so
            // that CommandName can name the read it answers.
            const int its = 1 + ReadSubAddressBytes(reply[1]);
            std::copy_n(reply + 1, its, answered.begin() + 1);
            const std::string name = CommandName(command);
            awaited = " (while " +
                      (name.empty() ? "the command " + camlink::BytesToHex(command, 4) : name) +
                      " is awaited)";
        }
    }
    std::string name = CommandName(answered.data());
    // A payload none of the builders knows is named by its code and group bytes.
    if (name.empty())
        name = "command " + camlink::BytesToHex(answered.data(), 2);
    // Byte 0 of the reply is its status.
    const bool done = reply[0] == camlink::kStatusDone;
    std::string text =
        "to " + name + awaited + ": " + (done ? "done" : "refused " + ByteToHex(reply[0]));
    if (done && answered[0] == kCodeRead) {
        const std::string data = ReadData(answered.data(), reply);
        if (!data.empty())
            text += ", " + data;
    }
    return text;
}

const camlink::CommandWords* TraceWords() {
    // Static, so the returned pointer stays valid for the life of the program.
    static const camlink::CommandWords kWords{&CommandWithValue, &ReplyForTrace};
    return &kWords;
}

}  // namespace trans
