// The virtual camera serving a pseudo-terminal from a thread of this process, answering at
// once, with what the kernel counts for that thread readable, so that a measurement can set the
// camera's share apart from the client's.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "bench/measurement.h"
#include "sim/pty_camera.h"

namespace bench {

class InProcessCamera {
  public:
    // Throws when no pseudo-terminal can be had.
    InProcessCamera();

    const std::string& Path() const { return camera_->SlavePath(); }
    // CPU time and wake-ups of the camera's thread so far.
    Usage ThreadUsage() const;

  private:
    std::unique_ptr<sim::PtyCamera> camera_;
    pid_t tid_ = -1;
};

}  // namespace bench
