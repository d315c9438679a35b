// Line rates outside the standard termios table. Kept apart from comm_posix.cpp because the
// kernel's termios2 header cannot be included together with <termios.h>.
#pragma once

#include <array>
#include <cstdint>

namespace serial::posix {

// Sets output and input speed to exactly `rate` bit/s (BOTHER); false when the driver refuses.
bool SetExactLineSpeed(int fd, std::uint32_t rate);

// A tty's settings as the driver holds them, an exact rate included, kept to put back later.
struct LineSettings {
    std::array<unsigned char, 64> bytes{};
    bool valid = false;
};
LineSettings SaveLineSettings(int fd);
// Puts saved settings back at once; nothing when none were saved.
void RestoreLineSettings(int fd, const LineSettings& settings);

}  // namespace serial::posix
