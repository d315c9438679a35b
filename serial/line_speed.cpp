// The exact-rate call through termios2; see line_speed.h for why it lives alone.
#include "serial/line_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstring>

namespace serial::posix {

bool SetExactLineSpeed(int fd, std::uint32_t rate) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return false;
    // Input speed bits left zero: the input runs at the output rate, also after a later
    // change back to a standard rate through the ordinary termios calls.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER;
    t.c_ospeed = rate;
    t.c_ispeed = rate;
    return ioctl(fd, TCSETS2, &t) == 0;
}

static_assert(sizeof(termios2) <= sizeof(LineSettings::bytes));

LineSettings SaveLineSettings(int fd) {
    LineSettings saved;
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) == 0) {
        std::memcpy(saved.bytes.data(), &t, sizeof t);
        saved.valid = true;
    }
    return saved;
}

void RestoreLineSettings(int fd, const LineSettings& settings) {
    if (!settings.valid)
        return;
    struct termios2 t {};
    std::memcpy(&t, settings.bytes.data(), sizeof t);
    ioctl(fd, TCSETS2, &t);
}

}  // namespace serial::posix
