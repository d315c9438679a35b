// The commands that talk to a camera: identify, read, write, verify and station.
#pragma once

#include "cli/options.h"
#include "serial/port_devices.h"

namespace camlink {
class LineTrace;
}

namespace cli {

// Runs the camera command the options name on COM1 of `devices`; returns the exit status.
// Needs a QCoreApplication.
int RunCameraCommand(const Options& options, const serial::PortDevices& devices,
                     camlink::LineTrace* trace = nullptr);

}  // namespace cli
