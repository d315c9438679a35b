// What the virtual camera holds: the menu settings and their presets, white balance, sync, the
// DSP registers, both EEPROMs, the RAM, the area samples and the defect record. The commands
// read and change it; tests and camsim's --set reach it directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The picture settings of the first user menu, each a track-bar position 0..8.
struct Menu1Settings {
    std::uint8_t brightness = 4;
    std::uint8_t chroma = 4;
    std::uint8_t tint = 4;
    std::uint8_t sharpness = 4;
    bool operator==(const Menu1Settings&) const = default;
};

// The exposure, gain and picture settings of the second user menu. Items are radio-group
// indexes, levels track-bar positions.
struct Menu2Settings {
    std::uint8_t iris = 1;        // 0 ELC, 1 ALC
    std::uint8_t shutter = 0;     // 0..15, 0 off
    std::uint8_t agc = 0;         // 0 18dB, 1 12dB, 2 off
    std::uint8_t wb_mode = 0;     // 0 ATW, 1 AWC, 2 FIX
    std::uint8_t mirror = 0;      // 0 off, 1 on
    std::uint8_t blc = 0;         // 0 off, 1 on
    std::uint8_t blc_level = 4;   // 0..8
    std::uint8_t posi = 0;        // 0 positive, 1 negative
    std::uint8_t sync = 0;        // 0 internal, 1 external
    std::uint16_t phase = 0;      // 0..phase maximum
    std::uint8_t zoom = 0;        // 0 off, 1 on
    std::uint8_t zoom_level = 0;  // 0..8; travels in the upper four bits of its byte
    bool operator==(const Menu2Settings&) const = default;
};

// The defect correction of group 36: the cursor the operator moves over the picture and the
// switches of the correction.
struct DefectFunctions {
    std::uint8_t cursor_shown = 0;  // 0 off, 1 on
    std::uint16_t cursor_x = 0;
    std::uint16_t cursor_y = 0;
    std::uint8_t lens = 0;        // 0 open, 1 closed
    std::uint8_t correction = 0;  // 0 off, 1 on
    std::uint8_t kf_fix = 0;
    std::uint8_t kf_rev = 0;
    int saves = 0;
    int cancels = 0;
    bool operator==(const DefectFunctions&) const = default;
};

// The MPU's EEPROM holds 128 words. A read past 007F finds no cell and answers FFFF, as an
// erased cell reads; a write there is confirmed and changes nothing, and a block stores only
// the words that have a cell.
inline constexpr std::size_t kMpuEepromWords = 128;
inline constexpr std::uint16_t kNoCell = 0xFFFF;

inline constexpr std::size_t kDspRegisterCount = 128;
inline constexpr std::size_t kAreaSampleCount = 48;
inline constexpr std::uint16_t kRamWindowStart = 0xEE00;

struct CameraState {
    Menu1Settings menu1;
    Menu1Settings menu1_preset;
    Menu2Settings menu2;
    Menu2Settings menu2_preset;

    std::uint8_t ext_sync_no_use = 0;  // 0 external sync in use, 1 no use
    std::uint16_t phase_max = 524;
    std::uint8_t wb_preset = 0;    // last W/B preset written (21 23 01 vv)
    std::uint8_t pwm_ref = 0x80;   // DC lens PWM reference
    std::uint8_t shutter_use = 0;  // 0 use, 1 no use

    std::array<std::uint16_t, kDspRegisterCount> dsp_registers{};
    std::vector<std::uint16_t> dsp_eeprom;  // 65536 words, addressed hh ll
    std::vector<std::uint16_t> mpu_eeprom;  // 128 words, 0000-007F (kMpuEepromWords)
    // The whole 64K address space as a RAM read sees it. Only the RAM window EE00..FFFF can
    // be written; below it lies the camera's other memory, which reads answer as it stands.
    std::vector<std::uint8_t> ram;
    std::array<std::uint16_t, kAreaSampleCount> area_samples{};
    // X, Y and Peek of the Odd set, then of the Even set, as 31 36 0C reports them.
    std::array<std::uint16_t, 6> defect_record{};
    DefectFunctions defect;

    // What the camera was asked to do that leaves no setting behind.
    int resets = 0;
    int stores = 0;  // 21 39 00
    int awc_triggers = 0;
    int menu1_presets_restored = 0;
    int menu2_presets_restored = 0;
    int atw_fix_presets = 0;                  // 21 30 00 01
    int atw_5600k_presets = 0;                // 21 30 01
    std::vector<std::uint8_t> push_switches;  // switch codes in the order pressed

    CameraState();
};

// Sets a named value ("brightness", "preset.tint", "phase-max", ...) as camsim's --set does.
// Registers, RAM and area samples are named by their hexadecimal address: "reg.35" (00..7F),
// "ram.EE00" (any address), "sample.2F" (00..2F).
// Returns false for an unknown name or a value out of the field's range.
bool SetNamedValue(CameraState& state, const std::string& name, unsigned value);

// The names SetNamedValue knows, for the help text.
std::string NamedValueList();

}  // namespace sim
