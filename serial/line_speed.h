// Line rates outside the standard termios table. Kept apart from comm_posix.cpp because the
// kernel's termios2 header cannot be included together with <termios.h>.
#pragma once

#include <cstdint>

namespace serial::posix {

// Sets output and input speed to exactly `rate` bit/s (BOTHER); false when the driver refuses.
bool SetExactLineSpeed(int fd, std::uint32_t rate);

}  // namespace serial::posix
