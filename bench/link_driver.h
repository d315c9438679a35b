// Drives the real link layer through the command exchange: the port component with its
// watcher thread, the hand-over to a Qt event loop, the receive parser and the link supervisor.
// The window's side is faked: nothing is shown and no timer runs, and the end of each reply
// sends the next command at once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "bench/measurement.h"
#include "link/line_trace.h"

namespace bench {

// Connects on COM1, which stands for `device`, the camera's line, runs `warmup` exchanges of the
// command `payload`, then times `exchanges` more. `camera` reads the camera thread's usage. With
// `trace` the line is traced, and the timed span ends once the trace has written every line.
// Needs a QCoreApplication and runs its loop.
Measurement RunLinkLayer(const std::string& device, int warmup, int exchanges,
                         const std::array<std::uint8_t, 3>& payload, std::function<Usage()> camera,
                         camlink::LineTrace* trace = nullptr);

}  // namespace bench
