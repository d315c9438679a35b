// The virtual camera behind a pseudo-terminal: tests of any folder start one, point the tool
// at SlavePath() and read the recorded traffic through the CameraServer accessors.
#pragma once

#include <string>

#include "sim/camera_server.h"

namespace sim {

class PtyCamera : public CameraServer {
  public:
    // Creates the pseudo-terminal and starts serving its master side. Throws std::system_error
    // when no pseudo-terminal can be had.
    explicit PtyCamera(ServerOptions options = {});

    // The path the tool opens, e.g. /dev/pts/3.
    const std::string& SlavePath() const { return path_; }

  private:
    struct Pty {
        int master;
        int slave;
        std::string path;
    };
    static Pty OpenPty();
    PtyCamera(Pty pty, ServerOptions options);

    std::string path_;
};

}  // namespace sim
