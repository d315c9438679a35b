#include "link/frame.h"

#include <gtest/gtest.h>

namespace {

using camlink::CommandFrame;
using camlink::Payload;

TEST(CommandFrame, ResetWithCountOneZeroesEverythingAfterTheCode) {
    CommandFrame f;
    f.fill(0x77);  // whatever an earlier, longer command left there
    Payload(f, 0) = 0xF1;
    camlink::FinishCommandFrame(f, 1);
    const CommandFrame expected = {0x02, 0xF1, 0, 0, 0, 0, 0,    0,    0,   0,
                                   0,    0,    0, 0, 0, 0, 0x03, 0xD5, 0xC5};
    EXPECT_EQ(f, expected);
}

TEST(CommandFrame, CountBoundsWhatIsKept) {
    CommandFrame f{};
    for (int k = 0; k < 15; ++k)
        Payload(f, k) = static_cast<std::uint8_t>(0x10 + k);
    CommandFrame full = f;
    camlink::FinishCommandFrame(full, 15);
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(Payload(full, k), 0x10 + k);

    camlink::FinishCommandFrame(f, 0);
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(Payload(f, k), 0);
    EXPECT_EQ(f[16], 0x03);
}

TEST(CommandFrame, ReadAndWriteExamples) {
    CommandFrame f{};
    Payload(f, 0) = 0x31;
    Payload(f, 1) = 0x0C;
    camlink::FinishCommandFrame(f, 4);
    EXPECT_EQ(f[17], 0x80);
    EXPECT_EQ(f[18], 0x99);

    Payload(f, 0) = 0x21;
    Payload(f, 1) = 0x15;
    Payload(f, 2) = 0x01;
    camlink::FinishCommandFrame(f, 3);
    EXPECT_EQ(f[17], 0x87);
    EXPECT_EQ(f[18], 0x4D);
}

TEST(ReplyFrame, AppendEtxAndCrcBuildsShortFrame) {
    std::vector<std::uint8_t> f = {0x01, 0x12, 0x34};
    camlink::AppendEtxAndCrc(f);
    EXPECT_EQ(f, (std::vector<std::uint8_t>{0x01, 0x12, 0x34, 0x03, 0xC4, 0xF6}));
}

}  // namespace
