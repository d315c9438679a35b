// The line trace's decoder: turns the bytes of each direction into the units of the protocol
// and each unit into one line of text for the service engineer. It reads bytes straight off the
// line, as they come, in any pieces; it keeps no clock, no file and no thread (the trace's
// writer, link/line_trace, stamps the bytes and writes the lines).
//
//     1052.318  to camera    02 21 0C 00 12 10 00 … 03 5E 2B | command 21 0C 00 12 10 00: write
//                            DSP EEPROM 0012 = 1000, CRC good
//     1053.040  from camera  06 | ACK
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/control_bytes.h"

namespace camlink {

enum class TraceDirection : std::uint8_t { kToCamera, kFromCamera };

// What the command set tells the trace of commands and replies; the link layer knows no
// command of its own.
struct CommandWords {
    // The command a payload (15 bytes) is, with the address it names and the value it writes
    // ("write DSP EEPROM 0012 = 1000"), and in `count` the payload bytes it uses. Empty, with
    // count 15, for a payload that is none of the command set's.
    std::string (*command)(const std::uint8_t* payload, int* count) = nullptr;
    // Whom a reply answers and what it carries, in the command's own terms, after `command`
    // went out (15 payload bytes each): "to read DSP EEPROM 0012: done, 482E".
    std::string (*reply)(const std::uint8_t* command, const std::uint8_t* reply) = nullptr;
};

// How the decoder's words for text and damaged frames begin, for the readers of a trace.
inline constexpr char kIdentificationText[] = "identification text ";
inline constexpr char kFrameBroken[] = "frame broken: ";
inline constexpr char kFrameCutShort[] = "frame cut short (";
inline constexpr char kNoBlockCode[] = "no block code after ";

// "ACK", "NAK", … for the control bytes of IsControlByte.
const char* ControlByteName(std::uint8_t b);

// "<ms>  <column>  ": the time right-aligned in 11 with three decimals, the column 11 wide,
// where every line's own part begins.
void AppendTraceHead(std::string& out, double ms, const char* column);

class TraceDecoder {
  public:
    explicit TraceDecoder(const CommandWords* words = nullptr) : words_(words) {}

    // Appends the lines the bytes complete to `out`, stamped `ms`.
    void Bytes(double ms, TraceDirection dir, const std::uint8_t* bytes, std::size_t n,
               std::string& out);
    // An event line of `topic` ("port", "link", "copy", "trace"). Text collected so far in
    // either direction is written out first, so lines stay in the order things happened.
    void Event(double ms, const char* topic, const std::string& text, std::string& out);
    // The receiving side has dropped what it had of a frame (a resend, a closed line): a frame
    // begun in `dir` is written out as cut short, stamped when its last byte came.
    void Restart(TraceDirection dir, std::string& out);

  private:
    struct Unit {
        std::vector<std::uint8_t> bytes;
        // A frame's whole length (kLengthUnknown until a block's code is in); 0 for text.
        std::size_t expected = 0;
        double ms = 0;  // when its last byte came
        // Empty again, keeping the buffer for the next unit.
        void Reset() {
            bytes.clear();
            expected = 0;
        }
    };
    // What the tool sent last that a reply may answer.
    enum class Sent : std::uint8_t { kNothing, kCommand, kBlock };

    void Take(double ms, TraceDirection dir, std::uint8_t b, std::string& out);
    void Broken(double ms, TraceDirection dir, const std::string& what, std::string& out);
    void FlushText(TraceDirection dir, std::string& out);
    void Complete(TraceDirection dir, std::string& out);
    std::string Describe(TraceDirection dir, const std::vector<std::uint8_t>& frame);
    std::string DescribeCommand(const std::uint8_t* payload);
    std::string DescribeReply(const std::uint8_t* payload);

    const CommandWords* words_;
    Unit pending_[2];
    Sent sent_ = Sent::kNothing;
    std::array<std::uint8_t, kPayloadSize> command_{};  // the tool's latest command
    std::string block_;          // the tool's latest block: device, type and words
    bool enquiry_open_ = false;  // ENQ sent and not yet answered with ACK
};

}  // namespace camlink
