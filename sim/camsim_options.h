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
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. Returns an empty text on success, otherwise
// what is wrong.
std::string ParseCamsimOptions(const std::vector<std::string>& args, CamsimOptions& out);

std::string CamsimUsage();

}  // namespace sim
