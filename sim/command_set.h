// What the camera does with each command payload, and the reply payload it answers with.
#pragma once

#include <cstdint>

#include "sim/camera_state.h"
#include "sim/frame_receiver.h"

namespace sim {

inline constexpr std::uint8_t kResetCode = 0xF1;
inline constexpr std::uint8_t kReadCode = 0x31;
inline constexpr std::uint8_t kWriteCode = 0x21;
// Status of a command the camera does not know or cannot carry out.
inline constexpr std::uint8_t kStatusUnknownCommand = 0xE0;

// Carries out a command (not the reset, which has no reply) and returns the reply payload:
// the status, the group and sub-address bytes of the command repeated, then any data.
Payload Execute(const Payload& command, CameraState& state);

// What a reply to the read `command`, carried out, shows of the camera, taken into `state`:
// the camera of a replayed session goes on from what its recording read. Replies to other
// commands change nothing.
void LearnFromReply(const Payload& command, const Payload& reply, CameraState& state);

// The reply to a command the camera refuses with `status`: the address bytes repeated as in
// a normal reply, no data.
Payload Refusal(const Payload& command, std::uint8_t status);

// A reply as the camera would give it to the read `command` at another address: the last
// address byte the reply repeats has its top bit changed, and the data bytes are inverted.
Payload ReplyForAnotherAddress(const Payload& command, const Payload& reply);

// Stores an EEPROM image received as a block frame: word a comes as its low byte at 2a and
// its high byte at 2a + 1. Returns the reply payload.
Payload StoreBlock(const Block& block, CameraState& state);

}  // namespace sim
