// termios2 lives alone in this file: its kernel header clashes with <termios.h>.
#include "tests/serial/line_speed_probe.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace serial_test {

std::optional<LineSpeeds> ReadLineSpeeds(int fd) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return std::nullopt;
    return LineSpeeds{t.c_ospeed, t.c_ispeed};
}

}  // namespace serial_test
