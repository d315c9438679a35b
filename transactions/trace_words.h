// How the line trace names the commands of the command set and what their replies carry, in
// each command's own terms: the trace's decoder (link/trace_decoder) asks through these.
#pragma once

#include <cstdint>
#include <string>

#include "link/trace_decoder.h"

namespace trans {

// "to read DSP EEPROM 0012: done, 482E": whom a reply answers (for a read, the read whose
// address bytes it repeats; the read awaited is named when it is another), its status and,
// when the camera carried out a read, the data it brought.
std::string ReplyForTrace(const std::uint8_t* command, const std::uint8_t* reply);

// The command set's words for the line trace.
const camlink::CommandWords* TraceWords();

}  // namespace trans
