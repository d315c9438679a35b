// The commands that talk to a camera: identify, read, write, verify and station.
#pragma once

#include "cli/options.h"

namespace camlink {
class LineTrace;
}

namespace cli {

// Runs the camera command the options name; returns the exit status. Needs a
// QCoreApplication; COM1's device (CAMADJ_COM1) is the port.
int RunCameraCommand(const Options& options, camlink::LineTrace* trace = nullptr);

}  // namespace cli
