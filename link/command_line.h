// The Debug page's command line: hexadecimal text typed by the operator, turned into a command
// payload. Digits pair up into bytes; a single digit standing before any other character is
// a byte of its own ("5 6" gives 05 06); other characters are skipped.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace camlink {

struct TypedCommand {
    std::array<std::uint8_t, 15> payload{};
    // The text holds more digits than the payload has room for. What fits is in payload;
    // nothing beyond byte 14 is ever written.
    bool too_long = false;
};

TypedCommand ReadCommandLine(std::string_view text);

}  // namespace camlink
