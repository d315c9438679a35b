// Edit boxes that hold hexadecimal values: read as a 16-bit value, a text with a character
// that is not a hex digit counting as all ones (FFFF); written as upper-case digits.
#pragma once

#include <QString>

#include <cstdint>

#include "link/hex.h"

namespace pages {

inline std::uint16_t HexValue(const QString& text) {
    return static_cast<std::uint16_t>(camlink::HexToWord(text.toStdString()));
}

// The last `digits` of the four hex digits of v.
inline QString HexDigits(std::uint16_t v, int digits) {
    return QString::fromLatin1(camlink::WordToHex(v)).right(digits);
}

}  // namespace pages
