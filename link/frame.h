// Building the 19-byte command frame around a payload, and the frames the camera sends.
#pragma once

#include <array>
#include <cstdint>

#include "link/control_bytes.h"

namespace camlink {

using CommandFrame = std::array<std::uint8_t, kCommandFrameSize>;
using ReceiveFrame = std::array<std::uint8_t, 17>;  // start byte, 15 payload bytes, ETX

// Payload byte k of a command frame sits at frame offset k + 1.
inline std::uint8_t& Payload(CommandFrame& frame, int k) { return frame[k + 1]; }

// Completes the frame for sending: STX at the start, payload bytes from count on zeroed,
// ETX and the CRC (high byte first) at the end. Payload bytes 0..count-1 are kept.
void FinishCommandFrame(CommandFrame& frame, int count);

// Appends ETX and the CRC over [covered, ETX] to a frame under construction whose first
// byte is its start byte; used for the camera's reply and short frames and for block frames.
template <typename Container>
void AppendEtxAndCrc(Container& frame);

}  // namespace camlink

#include "link/frame_impl.h"
