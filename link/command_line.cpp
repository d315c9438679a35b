// The digit walk of the command line; see command_line.h.
#include "link/command_line.h"

#include "link/hex.h"

namespace camlink {

TypedCommand ReadCommandLine(std::string_view text) {
    TypedCommand typed;
    constexpr std::size_t kDigitRoom = 2 * std::tuple_size_v<decltype(typed.payload)>;
    std::size_t k = 0;  // digits placed so far, a lone digit counting as a pair
    for (char c : text) {
        const int v = HexDigitValue(c);
        if (v < 0) {
            if (k % 2 == 1)
                ++k;  // the digit before stands alone as its byte's value
            continue;
        }
        if (k >= kDigitRoom) {
            typed.too_long = true;
            break;
        }
        std::uint8_t& byte = typed.payload[k / 2];
        byte = static_cast<std::uint8_t>(k % 2 == 0 ? v : byte * 16 + v);
        ++k;
    }
    return typed;
}

}  // namespace camlink
