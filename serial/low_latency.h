// The adapter's receive latency. A USB serial adapter keeps what the line brings in its chip
// until a packet's worth waits or its latency timer runs out, 16 ms by default on FTDI chips:
// at 9600 bit/s the tail of every reply would wait that long. At open the port asks the
// driver for low latency, which such drivers turn into a 1 ms timer, and puts the earlier
// setting back at close. Drivers without the setting (a pseudo-terminal, a built-in UART)
// refuse the request, which is normal and never said.
#pragma once

#include <string>

namespace serial::posix {

// The driver's serial flags before the request; `asked` false when the driver refused it.
struct LowLatency {
    bool asked = false;
    int flags = 0;
};

// Asks the driver behind `fd` for low latency (TIOCGSERIAL, then TIOCSSERIAL with
// ASYNC_LOW_LATENCY).
LowLatency RequestLowLatency(int fd);
// Puts the flags RequestLowLatency found back.
void RestoreLowLatency(int fd, const LowLatency& saved);

// Where the kernel shows each USB serial adapter's settings.
inline constexpr const char* kUsbSerialDevices = "/sys/bus/usb-serial/devices";

// The latency timer of the USB serial adapter behind `device` (a path, links followed), as
// `usb_serial_devices` shows it: its file and milliseconds; ms 0 when the device is no USB
// serial adapter.
struct LatencyTimer {
    std::string file;
    int ms = 0;
};
LatencyTimer ReadLatencyTimer(const std::string& device,
                              const std::string& usb_serial_devices = kUsbSerialDevices);

}  // namespace serial::posix
