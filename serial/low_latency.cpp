// Low latency for USB serial adapters (see low_latency.h).
#include "serial/low_latency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <filesystem>
#include <fstream>

namespace serial::posix {

// Returns the flags as found, before ASYNC_LOW_LATENCY is added; a failed ioctl yields asked
// false, which makes RestoreLowLatency do nothing.
LowLatency RequestLowLatency(int fd) {
    serial_struct s{};
    if (ioctl(fd, TIOCGSERIAL, &s) != 0)
        return {};
    const LowLatency found{true, s.flags};
    if ((s.flags & ASYNC_LOW_LATENCY) == 0) {
        s.flags |= ASYNC_LOW_LATENCY;
        if (ioctl(fd, TIOCSSERIAL, &s) != 0)
            return {};
    }
    return found;
}

void RestoreLowLatency(int fd, const LowLatency& saved) {
    serial_struct s{};
    // Writes only when the current flags differ from the saved ones; a failed write is ignored.
    if (!saved.asked || ioctl(fd, TIOCGSERIAL, &s) != 0 || s.flags == saved.flags)
        return;
    s.flags = saved.flags;
    ioctl(fd, TIOCSSERIAL, &s);
}

LatencyTimer ReadLatencyTimer(const std::string& device, const std::string& usb_serial_devices) {
    std::error_code error;
    // Links are followed first, so a link to /dev/ttyUSB0 yields the name ttyUSB0.
    const std::filesystem::path tty = std::filesystem::canonical(device, error).filename();
    if (error || tty.empty())
        return {};
    LatencyTimer timer;
    timer.file = (std::filesystem::path(usb_serial_devices) / tty / "latency_timer").string();
    std::ifstream in(timer.file);
    // Without a readable number, as for a tty with no such entry, ms stays 0 while file is still
    // set.
    if (!(in >> timer.ms))
        timer.ms = 0;
    return timer;
}

}  // namespace serial::posix
