// The camera's receive side: turns the bytes from the tool into control bytes, command frames
// and EEPROM block frames. Bytes that belong to no frame are skipped, and a frame may arrive
// in any number of pieces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/frame.h"

namespace sim {

using Payload = std::array<std::uint8_t, 15>;

// An EEPROM image sent in one frame: SOH (DSP side) or DC1 (MPU side), the block code, the
// image, ETX, CRC.
struct Block {
    std::uint8_t start = 0;
    std::uint8_t code = 0;
    std::vector<std::uint8_t> image;
    bool operator==(const Block&) const = default;
};

struct RxEvent {
    enum class Kind {
        kControl,  // ENQ, ACK, NAK, NUL, EOT or SYN between frames
        kCommand,  // a command frame with a matching CRC
        kBlock,    // a block frame with a matching CRC
        kBadCrc,   // a complete frame whose CRC did not match
    };
    Kind kind;
    std::uint8_t byte = 0;  // the control byte
    Payload payload{};      // the command
    Block block;            // the block
};

class FrameReceiver {
  public:
    // Takes received bytes and appends what they complete to `events`, in line order.
    void Feed(const std::uint8_t* bytes, std::size_t n, std::vector<RxEvent>& events);

    // True while a frame has begun and waits for more bytes.
    bool Pending() const { return !buffer_.empty(); }
    // True while a block frame has begun and waits for more bytes.
    bool BlockPending() const {
        return buffer_.size() >= 2 && buffer_[0] != camlink::STX &&
               camlink::FrameLength(camlink::FrameSender::kTool, buffer_.data(), 2) != 0;
    }

    // The line has been quiet in the middle of a frame: the start byte was no frame's start
    // after all. The bytes after it are looked at again as bytes between frames.
    void Abandon(std::vector<RxEvent>& events);

  private:
    void Scan(std::vector<RxEvent>& events);
    // A would-be frame had no ETX where one is due: resume at the next start byte inside it.
    void Resync();

    std::vector<std::uint8_t> buffer_;  // an unfinished frame, from its start byte on
};

}  // namespace sim
