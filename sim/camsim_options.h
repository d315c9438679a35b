// camsim's command line: which line to serve, the identification, settings and fault knobs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sim/camera.h"
#include "sim/faults.h"

namespace sim {

struct CamsimOptions {
    enum class Line { kNone, kPty, kDevice };
    Line line = Line::kNone;
    std::string device;
    std::string id = kDefaultId;
    Faults faults;
    std::vector<std::pair<std::string, unsigned>> settings;  // --set NAME=VALUE, in order
    // .dat files: an EEPROM loaded from one at start, written to one on exit.
    std::string load_dsp, load_mpu, save_dsp, save_mpu;
    // --jig FILE: cameras taking turns on the line, as the file says (sim/jig.h).
    std::string jig;
    // A jig's camera: what the tool sends while the jig is empty before it waits in the line
    // and reaches it.
    bool held = false;
    bool verbose = false;
    // --replay: line traces played as the camera's side, in order; --replay-timing keeps the
    // recorded gaps, --replay-strict answers nothing once the session leaves the recording.
    std::vector<std::string> replay;
    bool replay_timing = false;
    bool replay_strict = false;
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. Returns an empty text on success, otherwise
// what is wrong.
std::string ParseCamsimOptions(const std::vector<std::string>& args, CamsimOptions& out);

// Parses the options of one camera of a jig on top of `camera` (camsim's own options as they
// stand): those that make a camera (identification, settings, EEPROM files, fault knobs) and
// --held; those of the program or the line are refused.
std::string ParseJigCameraOptions(const std::vector<std::string>& args, CamsimOptions& camera);

std::string CamsimUsage();

}  // namespace sim
