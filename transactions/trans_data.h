// Transaction state: what the command in flight is doing, and the read-sequence step.
#pragma once

#include <cstdint>

namespace trans {

// TransMode values.
inline constexpr std::uint8_t kModeReadSequence = 0;
inline constexpr std::uint8_t kModeIdle = 1;
inline constexpr std::uint8_t kModeTransfer = 2;
inline constexpr std::uint8_t kModeSingle = 3;

// ReplyKind values.
inline constexpr std::uint8_t kReplySequence = 0;
inline constexpr std::uint8_t kReplySingle = 9;
inline constexpr std::uint8_t kReplyRamDump = 1;
inline constexpr std::uint8_t kReplyDspRegister = 3;
inline constexpr std::uint8_t kReplyDspEeprom = 4;
inline constexpr std::uint8_t kReplyAreaSample = 10;
inline constexpr std::uint8_t kReplyMpuEeprom = 13;
// The copies between camera and file: a PC->Camera copy (line by line or a block) and a
// Camera->PC read, of each EEPROM.
inline constexpr std::uint8_t kReplyToCameraDsp = 5;
inline constexpr std::uint8_t kReplyFromCameraDsp = 6;
inline constexpr std::uint8_t kReplyToCameraMpu = 11;
inline constexpr std::uint8_t kReplyFromCameraMpu = 12;

struct TransData {
    std::uint8_t TransMode = kModeReadSequence;  // no command before the link is up
    std::int32_t TransStep = 0;
    std::uint8_t ReplyKind = kReplySequence;
};

}  // namespace trans
