/*
 * Checks the link CRC against fixed vectors in two forms: LinkCrc as a register, where one call's
 * result can seed the next, and FrameCrc as the value that frames carry. The whole-frame test
 * reads FrameCrc's high byte from a frame's second-to-last byte and its low byte from its last.
 */
#include "link/crc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(LinkCrc, RegisterAndFrameValuesOfTextVectors) {
    struct Case {
        std::string text;
        std::uint16_t reg;
        std::uint16_t frame;
    };
    for (const Case& c : {Case{"abc", 0x8BA3, 0x9738}, Case{"123456789", 0xA450, 0xBB3D}}) {
        const auto b = Bytes(c.text);
        EXPECT_EQ(camlink::LinkCrc(0, b.data(), b.size()), c.reg) << c.text;
        EXPECT_EQ(camlink::FrameCrc(b.data(), b.size()), c.frame) << c.text;
    }
}

TEST(LinkCrc, ChainedCallsEqualOneCall) {
    const auto b = Bytes("123456789");
    // The register left after the first four bytes, passed as the start value for the other five,
    // must equal a single call over all nine.
    const std::uint16_t first = camlink::LinkCrc(0, b.data(), 4);
    EXPECT_EQ(camlink::LinkCrc(first, b.data() + 4, 5), camlink::LinkCrc(0, b.data(), 9));
}

// Whole frames: the CRC covers everything after the start byte up to and including ETX.
TEST(LinkCrc, WholeFramesCarryTheirCrc) {
    const std::vector<std::vector<std::uint8_t>> frames = {
        {0x02, 0xF1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0xD5, 0xC5},
        {0x02, 0x31, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x80, 0x99},
        {0x02, 0x21, 0x15, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x87, 0x4D},
        {0x02, 0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x79, 0x38},
        {0x01, 0x12, 0x34, 0x03, 0xC4, 0xF6},
    };
    for (const auto& f : frames) {
        const std::size_t n = f.size();
        // n - 3 drops the start byte and the two CRC bytes, so 16 bytes of a 19-byte frame are
        // covered (indexes 1 to 16) and 3 bytes of a 6-byte frame.
        const std::uint16_t crc = camlink::FrameCrc(f.data() + 1, n - 3);
        EXPECT_EQ(crc >> 8, f[n - 2]);
        EXPECT_EQ(crc & 0xFF, f[n - 1]);
    }
}

}  // namespace
