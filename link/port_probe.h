// `auto` as a device: finds the camera on whichever USB serial adapter it hangs. Every adapter
// present is asked who is there (ENQ), one after another, and the first that answers with an
// identification and ACK is taken. Built-in ports (/dev/ttyS*) are never asked: a modem or a
// console may sit there. A device another program holds is skipped. The probes go into the
// line trace like any other traffic.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serial/port_devices.h"

namespace camlink {

class LineTrace;

// The word that asks for a probe in place of a device.
inline constexpr const char* kAutoDevice = "auto";

// Where the adapters are looked for (tests use folders of their own).
struct ProbeFolders {
    std::string by_id = "/dev/serial/by-id";  // names that stay from one plug-in to the next
    std::string dev = "/dev";                 // ttyUSB* and ttyACM*
};

// The devices a probe asks, in order: every name under by_id, then each ttyUSB* and ttyACM*
// that none of them leads to.
std::vector<std::string> ProbeCandidates(const ProbeFolders& folders);

struct ProbeResult {
    struct Tried {
        std::string device;
        std::string why;  // "no answer within 0.5 s", "in use by another program", …
    };
    std::string device;        // the device the camera answered on; empty when none did
    std::string camera;        // its identification
    std::vector<Tried> tried;  // the devices that did not answer, and why
    bool interrupted = false;  // an end signal came before a camera was found
    // "no camera answered on a USB serial adapter (<device>: <why>; …)", or that none is
    // plugged in; empty when a camera was found.
    std::string Failure() const;
};

// Asks each candidate in turn for at most `per_device` (a held CTS may add the port's write
// time-out of 1 s); an end signal (serial/end_signals) stops the asking at once. `diagnostic` gets
// one line for each device skipped or silent as it happens and one for the camera found.
ProbeResult FindCamera(const ProbeFolders& folders, LineTrace* trace,
                       const std::function<void(const std::string&)>& diagnostic,
                       std::chrono::milliseconds per_device = std::chrono::milliseconds(500));

// When COM<port> of `devices` is `auto`: probes, and makes the port the device the camera
// answered on, or a port without a device that says why when none did. Lines as FindCamera.
void ResolveAuto(serial::PortDevices& devices, std::uint8_t port, LineTrace* trace,
                 const std::function<void(const std::string&)>& diagnostic,
                 const ProbeFolders& folders = {});

}  // namespace camlink
