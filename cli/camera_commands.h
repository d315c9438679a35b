// The commands that talk to a camera: identify, read, write, verify and station.
#pragma once

#include "cli/options.h"
#include "serial/port_devices.h"

namespace camlink {
class LineTrace;
}

namespace cli {

// Checks what the command writes besides the camera, before any camera is touched: the log
// (--log) takes rows, the file of read (-o) can be written. Said in one line; the exit status
// (kExitDone when all is well).
int CheckOutputs(const Options& options);

// Runs the camera command the options name on COM1 of `devices`; returns the exit status.
// Needs a QCoreApplication.
int RunCameraCommand(const Options& options, const serial::PortDevices& devices,
                     camlink::LineTrace* trace = nullptr);

}  // namespace cli
