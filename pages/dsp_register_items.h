// The items of the Debug page's register list: the register address as two upper-case
// digits, a blank and the register's name. Item n is register n.
#pragma once

#include <array>

namespace pages {

inline constexpr int kDspRegisterCount = 128;

// UTF-8; some names hold half-width katakana and kanji.
extern const std::array<const char*, kDspRegisterCount> kDspRegisterItems;

}  // namespace pages
