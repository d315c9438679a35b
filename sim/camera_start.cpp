/*
 * Turns camsim's options into a camera. The constructor starts from a fresh CameraState's EEPROM
 * contents, Load replaces those whose file the options name, Prepare copies them with the id,
 * faults and named settings onto a camera, and Save writes a camera's EEPROMs back. Load must run
 * before Prepare for the files' contents to reach a camera.
 */
#include "sim/camera_start.h"

#include <tuple>
#include <utility>

#include "sim/camera_state.h"
#include "sim/eeprom_files.h"

namespace sim {

CameraStart::CameraStart(CamsimOptions options) : options_(std::move(options)) {
    const CameraState fresh;
    dsp_eeprom_ = fresh.dsp_eeprom;
    mpu_eeprom_ = fresh.mpu_eeprom;
}

std::string CameraStart::Load() {
    for (const auto& [path, eeprom] :
         {std::pair{&options_.load_dsp, &dsp_eeprom_}, {&options_.load_mpu, &mpu_eeprom_}}) {
        if (path->empty())
            continue;
        if (std::string error = LoadEeprom(*path, *eeprom); !error.empty())
            return error;
    }
    return {};
}

void CameraStart::Prepare(Camera& camera) const {
    camera.set_id(options_.id);
    camera.state().dsp_eeprom = dsp_eeprom_;
    camera.state().mpu_eeprom = mpu_eeprom_;
    camera.faults() = options_.faults;
    for (const auto& [name, value] : options_.settings)
        SetNamedValue(camera.state(), name, value);
}

std::string CameraStart::Save(const Camera& camera) const {
    std::string errors;
    const CameraState& state = camera.state();
    // Unlike Load, a failing file does not stop the other one: each error is kept, joined by
    // newlines. SaveEeprom is given 256 words for the DSP but kMpuEepromWords for the MPU.
    for (const auto& [path, device, eeprom, words] :
         {std::tuple{&options_.save_dsp, std::uint8_t{0x0C}, &state.dsp_eeprom, std::size_t{256}},
          {&options_.save_mpu, std::uint8_t{0x40}, &state.mpu_eeprom, kMpuEepromWords}}) {
        if (path->empty())
            continue;
        if (const std::string error = SaveEeprom(*path, device, *eeprom, words); !error.empty())
            errors += (errors.empty() ? "" : "\n") + error;
    }
    return errors;
}

}  // namespace sim
