// A DSP EEPROM image of 256 words in the tool's .dat form, every word different: what the
// command-line tests write into cameras and expect back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace testsupport {

inline std::uint16_t DspImageWord(unsigned seed, unsigned address) {
    return static_cast<std::uint16_t>((address * 0x9E37 + seed) & 0xFFFF);
}

inline std::string DspImage(unsigned seed) {
    std::string text;
    for (unsigned a = 0; a < 256; ++a) {
        char line[40];
        std::snprintf(line, sizeof line, "210C%04X%04X000000000000000000\r\n", a,
                      DspImageWord(seed, a));
        text += line;
    }
    return text;
}

}  // namespace testsupport
