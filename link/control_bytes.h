// The single bytes that travel on the line outside frames, and the frame sizes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace camlink {

inline constexpr std::uint8_t NUL = 0x00;
inline constexpr std::uint8_t SOH = 0x01;  // short frame from the camera; DSP EEPROM block to it
inline constexpr std::uint8_t STX = 0x02;  // command frame to the camera, reply frame from it
inline constexpr std::uint8_t ETX = 0x03;  // ends every frame, just before the CRC
inline constexpr std::uint8_t EOT = 0x04;
inline constexpr std::uint8_t ENQ = 0x05;  // identification request
inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t DC1 = 0x11;  // short frame from the camera; MPU EEPROM block to it
inline constexpr std::uint8_t NAK = 0x15;
inline constexpr std::uint8_t SYN = 0x16;

inline constexpr std::size_t kPayloadSize = 15;
inline constexpr std::size_t kCommandFrameSize = 19;  // STX, payload, ETX, CRC high, CRC low
inline constexpr std::size_t kShortFrameSize = 6;     // SOH/DC1, two data bytes, ETX, CRC

// Status byte of a reply payload when the camera carried the command out.
inline constexpr std::uint8_t kStatusDone = 0xA0;

// Bytes the receive parser hands back as control bytes when they arrive between frames.
constexpr bool IsControlByte(std::uint8_t b) {
    return b == NUL || b == EOT || b == ENQ || b == ACK || b == NAK || b == SYN;
}

}  // namespace camlink
