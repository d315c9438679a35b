// A camera as camsim's options make it: its EEPROMs as their files say (read once, before the
// line is served), its settings and fault knobs; and what it holds written back to the files
// asked for when it is done. camsim's one camera and each camera of a jig are made alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/camera.h"
#include "sim/camsim_options.h"

namespace sim {

class CameraStart {
  public:
    explicit CameraStart(CamsimOptions options);

    // Reads the EEPROM files the options name; empty on success, otherwise what failed.
    std::string Load();
    // Gives `camera` its EEPROMs, settings and faults.
    void Prepare(Camera& camera) const;
    // Writes the camera's EEPROMs to the files the options name; empty on success, otherwise
    // what failed, one line each.
    std::string Save(const Camera& camera) const;

    const CamsimOptions& options() const { return options_; }

  private:
    CamsimOptions options_;
    std::vector<std::uint16_t> dsp_eeprom_;
    std::vector<std::uint16_t> mpu_eeprom_;
};

}  // namespace sim
