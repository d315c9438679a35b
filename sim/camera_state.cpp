// Start-up contents of the virtual camera and the named values camsim can set.
#include "sim/camera_state.h"

#include <functional>

#include "link/hex.h"

namespace sim {

// dsp_eeprom and ram are both 65536 long, which is what lets the first loop fill both by the same
// index.
CameraState::CameraState() : dsp_eeprom(65536), mpu_eeprom(kMpuEepromWords), ram(65536) {
    // Recognisable contents: a dump shows which memory and which address a word came from.
    for (std::size_t a = 0; a < dsp_eeprom.size(); ++a) {
        dsp_eeprom[a] = static_cast<std::uint16_t>(0xC000 + a);
        // Each RAM byte mixes both halves of its address, so 0x1234 holds 0x34 ^ 0x12 = 0x26. DSP
        // words from 0x4000 up wrap past 16 bits: 0x4000 holds 0x0000.
        ram[a] = static_cast<std::uint8_t>(a ^ (a >> 8));
    }
    for (std::size_t a = 0; a < mpu_eeprom.size(); ++a) {
        mpu_eeprom[a] = static_cast<std::uint16_t>(0x4000 + a);
    }
    for (std::size_t r = 0; r < dsp_registers.size(); ++r) {
        // Register 0x05 starts at 0x0050.
        dsp_registers[r] = static_cast<std::uint16_t>(r << 4);
    }
    for (std::size_t i = 0; i < area_samples.size(); ++i) {
        // Sample 0x10 starts at 0x200 + 3 * 16 = 0x230.
        area_samples[i] = static_cast<std::uint16_t>(0x0200 + 3 * i);
    }
}

namespace {

// One camsim-settable value: `max` is the inclusive bound SetNamedValue checks before calling
// `set`, which narrows the value to the field's width.
struct NamedField {
    std::string name;
    unsigned max;
    std::function<void(CameraState&, unsigned)> set;
};

// Each setting gets two entries, the current value under `name` and its preset under "preset." +
// name, reached through member pointers; "preset.iris" writes menu2_preset.iris.
template <typename Settings>
void AddField(std::vector<NamedField>& out, const char* name, unsigned max,
              std::uint8_t Settings::*field, Settings CameraState::*current,
              Settings CameraState::*preset) {
    out.push_back({name, max, [=](CameraState& s, unsigned v) {
                       (s.*current).*field = static_cast<std::uint8_t>(v);
                   }});
    out.push_back({std::string("preset.") + name, max, [=](CameraState& s, unsigned v) {
                       (s.*preset).*field = static_cast<std::uint8_t>(v);
                   }});
}

const std::vector<NamedField>& Fields() {
    // Built once, on the first call; its order is both the search order of SetNamedValue and the
    // printed order of NamedValueList.
    static const std::vector<NamedField> fields = [] {
        std::vector<NamedField> f;
        const auto m1 = &CameraState::menu1;
        const auto p1 = &CameraState::menu1_preset;
        AddField(f, "brightness", 255, &Menu1Settings::brightness, m1, p1);
        AddField(f, "chroma", 255, &Menu1Settings::chroma, m1, p1);
        AddField(f, "tint", 255, &Menu1Settings::tint, m1, p1);
        AddField(f, "sharpness", 255, &Menu1Settings::sharpness, m1, p1);
        const auto m2 = &CameraState::menu2;
        const auto p2 = &CameraState::menu2_preset;
        AddField(f, "iris", 255, &Menu2Settings::iris, m2, p2);
        AddField(f, "shutter", 255, &Menu2Settings::shutter, m2, p2);
        AddField(f, "agc", 255, &Menu2Settings::agc, m2, p2);
        AddField(f, "wb", 255, &Menu2Settings::wb_mode, m2, p2);
        AddField(f, "mirror", 255, &Menu2Settings::mirror, m2, p2);
        AddField(f, "blc", 255, &Menu2Settings::blc, m2, p2);
        AddField(f, "blc-level", 255, &Menu2Settings::blc_level, m2, p2);
        AddField(f, "posi", 255, &Menu2Settings::posi, m2, p2);
        AddField(f, "sync", 255, &Menu2Settings::sync, m2, p2);
        AddField(f, "zoom", 255, &Menu2Settings::zoom, m2, p2);
        // The only menu setting with a bound below 255: 16 would be refused.
        AddField(f, "zoom-level", 15, &Menu2Settings::zoom_level, m2, p2);
        f.push_back({"phase", 65535, [](CameraState& s, unsigned v) {
                         s.menu2.phase = static_cast<std::uint16_t>(v);
                     }});
        f.push_back({"preset.phase", 65535, [](CameraState& s, unsigned v) {
                         s.menu2_preset.phase = static_cast<std::uint16_t>(v);
                     }});
        f.push_back({"phase-max", 65535, [](CameraState& s, unsigned v) {
                         s.phase_max = static_cast<std::uint16_t>(v);
                     }});
        f.push_back({"ext-sync-no-use", 255, [](CameraState& s, unsigned v) {
                         s.ext_sync_no_use = static_cast<std::uint8_t>(v);
                     }});
        f.push_back({"pwm-ref", 255,
                     [](CameraState& s, unsigned v) { s.pwm_ref = static_cast<std::uint8_t>(v); }});
        // The defect record the camera reports, for demonstrations of the CCD Defect page.
        const char* const defect_names[] = {"defect.x-odd",  "defect.y-odd",  "defect.peek-odd",
                                            "defect.x-even", "defect.y-even", "defect.peek-even"};
        // The names map in order to defect_record[0..5]; `i` is captured by value so each setter
        // keeps its own index.
        for (std::size_t i = 0; i < 6; ++i) {
            f.push_back({defect_names[i], 65535, [i](CameraState& s, unsigned v) {
                             s.defect_record[i] = static_cast<std::uint16_t>(v);
                         }});
        }
        return f;
    }();
    return fields;
}

}  // namespace

namespace {

// "prefix.HH..": the hexadecimal index after the prefix, or -1.
long IndexAfter(const std::string& name, const std::string& prefix, std::size_t digits) {
    // The length must match exactly, so "reg.7" and "reg.007" are refused and only a name like
    // "reg.07" passes.
    if (name.size() != prefix.size() + digits || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    long index = 0;
    for (char c : name.substr(prefix.size())) {
        const int d = camlink::HexDigitValue(c);
        if (d < 0)
            return -1;
        // "ram.01A0" gives ((0 * 16 + 1) * 16 + 10) * 16 + 0 = 416.
        index = index * 16 + d;
    }
    return index;
}

// Registers, RAM bytes and area samples, named by address.
bool SetAddressedValue(CameraState& state, const std::string& name, unsigned value, bool& known) {
    // `known` stays true once a prefix matched, so a bad index or value is reported as false
    // without the name falling through to the table.
    known = true;
    if (const long r = IndexAfter(name, "reg.", 2); r >= 0) {
        if (static_cast<std::size_t>(r) >= state.dsp_registers.size() || value > 0xFFFF)
            return false;
        state.dsp_registers[static_cast<std::size_t>(r)] = static_cast<std::uint16_t>(value);
        return true;
    }
    if (const long a = IndexAfter(name, "ram.", 4); a >= 0) {
        // Four hex digits reach at most 0xFFFF, within the 65536 RAM bytes, so only the value is
        // checked.
        if (value > 0xFF)
            return false;
        state.ram[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(value);
        return true;
    }
    if (const long i = IndexAfter(name, "sample.", 2); i >= 0) {
        if (static_cast<std::size_t>(i) >= state.area_samples.size() || value > 0xFFFF)
            return false;
        state.area_samples[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(value);
        return true;
    }
    known = false;
    return false;
}

}  // namespace

// Addressed names are tried first, then the table by exact name; an unknown name or a value above
// its bound returns false and leaves the state as it was.
bool SetNamedValue(CameraState& state, const std::string& name, unsigned value) {
    bool known = false;
    const bool set = SetAddressedValue(state, name, value, known);
    if (known)
        return set;
    for (const NamedField& f : Fields()) {
        if (name == f.name) {
            if (value > f.max)
                return false;
            f.set(state, value);
            return true;
        }
    }
    return false;
}

std::string NamedValueList() {
    std::string list = "reg.00..reg.7F ram.0000..ram.FFFF sample.00..sample.2F";
    for (const NamedField& f : Fields()) {
        // The list already holds the addressed ranges, so every table name is preceded by a space.
        if (!list.empty())
            list += ' ';
        list += f.name;
    }
    return list;
}

}  // namespace sim
