#include "link/crc.h"

namespace camlink {

std::uint16_t LinkCrc(std::uint16_t init, const std::uint8_t* bytes, std::size_t n) {
    // The byte enters at bit 16 of a wider register and is shifted through it; after
    // eight steps the register is back below 65536.
    std::uint32_t r = init;
    for (std::size_t i = 0; i < n; ++i) {
        r += static_cast<std::uint32_t>(bytes[i]) << 16;
        for (int bit = 0; bit < 8; ++bit) {
            r = (r & 1U) ? (r >> 1) ^ 0xA001U : r >> 1;
        }
    }
    return static_cast<std::uint16_t>(r);
}

std::uint16_t FrameCrc(const std::uint8_t* bytes, std::size_t n) {
    static constexpr std::uint8_t kFlush[2] = {0, 0};
    return LinkCrc(LinkCrc(0, bytes, n), kFlush, 2);
}

}  // namespace camlink
