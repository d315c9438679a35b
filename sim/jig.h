// A factory jig on one line: cameras take turns behind it, each coming after a gap with the jig
// empty, with its own identification, EEPROM files and faults, and taken off a while after
// the tool is done with it. camsim --jig FILE plays one for a demonstration of a factory line;
// the station's tests play theirs with the same code.
//
// The schedule is plain text, one camera a line in the order they come:
//
//     GAP STAY [OPTION]...
//
// GAP is how long the jig stays empty before the camera comes, STAY how long the camera stays
// once the tool is done with it, both in seconds (0.5, 2). The options are camsim's own that
// make a camera (--id, --set, --load-dsp/--save-dsp and the MPU's, the fault knobs) and --held:
// what the tool sends while the jig is empty before this camera waits in the line (an adapter's
// handshake holding it back) and reaches the camera when it comes. A "quoted" word may hold
// blanks; '#' begins a comment.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/camera_server.h"
#include "sim/camera_start.h"

namespace sim {

struct JigCamera {
    std::chrono::milliseconds gap{0};
    std::chrono::milliseconds stay{0};
    CameraStart start;
};

// Reads the schedule in `text`, each camera's options on top of `defaults` (camsim's command
// line), and loads the EEPROM files it names. Empty on success, otherwise what is wrong and
// on which line.
std::string ParseJig(const std::string& text, const CamsimOptions& defaults,
                     std::vector<JigCamera>& cameras);
// The same for the file at `path`.
std::string ReadJig(const std::string& path, const CamsimOptions& defaults,
                    std::vector<JigCamera>& cameras);

class Jig {
  public:
    // Whether the tool is done with camera `index` (from 0), its stay begun; asked on the
    // jig's thread.
    using DonePredicate = std::function<bool(std::size_t index)>;

    // Plays `cameras` on `server`, from an empty jig, in a thread of its own. `said` gets a
    // line as each camera comes and goes, or a file of it cannot be written (on that thread).
    // The tool is done with a camera when it only asks whether a camera is there
    // (Camera::ToolDone), unless `done` tells otherwise (a benchmark's operator who takes the
    // camera off when the station's log says it is done).
    Jig(CameraServer& server, std::vector<JigCamera> cameras,
        std::function<void(const std::string&)> said, DonePredicate done = {});
    ~Jig();
    Jig(const Jig&) = delete;
    Jig& operator=(const Jig&) = delete;

    // Ends the play: the camera on the jig is taken off at once and its files written. False
    // when a camera's file could not be written.
    bool Stop();

  private:
    void Run();
    // Waits `d` or until Stop; true when stopped.
    bool Wait(std::chrono::milliseconds d);
    bool Stopping();
    // Takes camera `i` off the jig and writes its files.
    void TakeOff(std::size_t i);

    CameraServer& server_;
    std::vector<JigCamera> cameras_;
    std::function<void(const std::string&)> said_;
    DonePredicate done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool saved_all_ = true;
    std::thread thread_;
};

}  // namespace sim
