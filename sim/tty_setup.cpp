// Raw line set-up shared by the pseudo-terminal and the real device the camera serves.
#include "sim/tty_setup.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

bool ConfigureRawLine(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    // cfmakeraw is followed by an explicit 8N1 set-up with RTS/CTS off. CLOCAL makes the line
    // ignore modem control signals.
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    // Each read waits for at least one byte and uses no inter-byte timer.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

int OpenCameraDevice(const std::string& path, std::string& error) {
    // O_NONBLOCK keeps the open from waiting on the modem lines.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return -1;
    }
    if (!ConfigureRawLine(fd)) {
        // errno still holds the tcgetattr or tcsetattr failure here, because the descriptor is
        // closed only after the message is built.
        error = path + ": not a serial line (" + std::strerror(errno) + ")";
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace sim
