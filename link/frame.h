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

// The shape of the frames on the line, for every reader of it: the tool's receive parser, the
// virtual camera's receiver and the line trace. A start byte means a different frame in each
// direction: STX a command frame to the camera and a reply frame from it (19 bytes); SOH and
// DC1 a short frame from the camera (6 bytes) and a block frame to it, whose code (the byte
// after the start byte) gives its length.
enum class FrameSender : std::uint8_t { kTool, kCamera };

constexpr bool IsFrameStart(std::uint8_t b) {
    return b == STX || b == SOH || b == DC1;
}

// A frame's whole length, start byte to the CRC's low byte, from the `n` bytes of it received
// so far (head[0] its start byte). kLengthUnknown while a block frame's code has yet to come;
// 0 when the bytes begin no frame (no start byte, or a start byte to the camera followed by no
// block code).
inline constexpr std::size_t kLengthUnknown = static_cast<std::size_t>(-1);
std::size_t FrameLength(FrameSender from, const std::uint8_t* head, std::size_t n);

// Every frame ends with ETX and the two CRC bytes; the CRC covers the bytes after the start
// byte up to ETX, ETX included.
constexpr std::size_t EtxAt(std::size_t length) {
    return length - 3;
}
constexpr std::size_t CrcCovered(std::size_t length) {
    return length - 3;
}

// Where a receiver takes up the line again when the `n` bytes of a would-be frame turned out to
// be none: a byte other than ETX where ETX is due (the last of the n), or a start byte to the
// camera without a block code after it. The tool's parser drops them all (the wrong byte too)
// and reads on after them; the camera drops the start byte and what follows it up to the next
// start byte among them, so a stray start byte costs only itself. The result is the index in
// `bytes` where reading resumes (n when nothing of them is read again).
std::size_t ResumeAfterBrokenFrame(FrameSender from, const std::uint8_t* bytes, std::size_t n);

}  // namespace camlink

#include "link/frame_impl.h"
