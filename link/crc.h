// The link's CRC-16: the reflected polynomial 0x8005 in the register form the camera uses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace camlink {

// Register routine: runs n bytes through the register starting from init. Calls chain.
std::uint16_t LinkCrc(std::uint16_t init, const std::uint8_t* bytes, std::size_t n);

// The CRC a frame carries over its covered bytes (everything after the start byte up to and
// including ETX): the bytes from 0, then two zero bytes. Equal to CRC-16/ARC of the bytes.
std::uint16_t FrameCrc(const std::uint8_t* bytes, std::size_t n);

}  // namespace camlink
