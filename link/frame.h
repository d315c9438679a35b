// Building the 19-byte command frame around a payload, and the frames the camera sends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/control_bytes.h"

namespace camlink {

using CommandFrame = std::array<std::uint8_t, kCommandFrameSize>;
using ReceiveFrame = std::array<std::uint8_t, 17>;  // start byte, 15 payload bytes, ETX

// Payload byte k of a command frame sits at frame offset k + 1.
inline std::uint8_t& Payload(CommandFrame& frame, int k) {
    return frame[k + 1];
}

// Completes the frame for sending: STX at the start, payload bytes from count on zeroed,
// ETX and the CRC (high byte first) at the end. Payload bytes 0..count-1 are kept.
void FinishCommandFrame(CommandFrame& frame, int count);

// Appends ETX and the CRC over [covered, ETX] to a frame under construction whose first
// byte is its start byte; used for the camera's reply and short frames and for block frames.
template <typename Container>
void AppendEtxAndCrc(Container& frame);

// An EEPROM image as one block frame: start byte (SOH DSP side, DC1 MPU side), block code,
// the n image bytes, ETX, CRC.
std::vector<std::uint8_t> BlockFrame(std::uint8_t start, std::uint8_t code,
                                     const std::uint8_t* image, std::size_t n);

// Number of image bytes a block frame with this start byte and code carries (codes 71..73
// after SOH, 81..83 after DC1: 256, 512 or 1024 bytes); 0 when the pair starts no block frame.
std::size_t BlockImageSize(std::uint8_t start, std::uint8_t code);

}  // namespace camlink

#include "link/frame_impl.h"
