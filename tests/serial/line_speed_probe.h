// Reads a tty's exact line speeds through termios2, independent of the component's own code.
#pragma once

#include <cstdint>
#include <optional>

namespace serial_test {

struct LineSpeeds {
    std::uint32_t output;
    std::uint32_t input;
};

std::optional<LineSpeeds> ReadLineSpeeds(int fd);

}  // namespace serial_test
