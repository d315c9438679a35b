/*
 * Checks how frames are built and measured. Command payload bytes are written through Payload,
 * then FinishCommandFrame sets the start byte, ETX and CRC and keeps only as many payload bytes as
 * its count. AppendEtxAndCrc closes a short reply frame. The FrameShape helpers give a frame's
 * length from its sender and first bytes, and say where reading resumes after a broken frame.
 */
#include "link/frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using camlink::CommandFrame;
using camlink::Payload;

TEST(CommandFrame, ResetWithCountOneZeroesEverythingAfterTheCode) {
    CommandFrame f;
    f.fill(0x77);  // whatever an earlier, longer command left there
    Payload(f, 0) = 0xF1;
    camlink::FinishCommandFrame(f, 1);
    // The expected bytes show FinishCommandFrame rewriting index 0 to the start byte, putting ETX
    // at 16 and the CRC at 17 and 18, and zeroing payload bytes past the count that held 0x77.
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

    // Count 0 zeroes all 15 payload bytes, the code byte too, yet ETX still lands at index 16.
    camlink::FinishCommandFrame(f, 0);
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(Payload(f, k), 0);
    EXPECT_EQ(f[16], 0x03);
}

TEST(CommandFrame, ReadAndWriteExamples) {
    CommandFrame f{};
    Payload(f, 0) = 0x31;
    Payload(f, 1) = 0x0C;
    // Count 4 also keeps payload bytes 2 and 3, still zero from f{}, so the frame matches the
    // second whole frame of the CRC test and must carry its CRC.
    camlink::FinishCommandFrame(f, 4);
    EXPECT_EQ(f[17], 0x80);
    EXPECT_EQ(f[18], 0x99);

    // Payload byte 3 is still zero, so count 3 gives the third whole frame of the CRC test and its
    // CRC.
    Payload(f, 0) = 0x21;
    Payload(f, 1) = 0x15;
    Payload(f, 2) = 0x01;
    camlink::FinishCommandFrame(f, 3);
    EXPECT_EQ(f[17], 0x87);
    EXPECT_EQ(f[18], 0x4D);
}

TEST(ReplyFrame, AppendEtxAndCrcBuildsShortFrame) {
    std::vector<std::uint8_t> f = {0x01, 0x12, 0x34};
    // Three bytes are appended, ETX and then the CRC high and low bytes over everything after the
    // start byte, giving the 6-byte short frame that the CRC test also checks.
    camlink::AppendEtxAndCrc(f);
    EXPECT_EQ(f, (std::vector<std::uint8_t>{0x01, 0x12, 0x34, 0x03, 0xC4, 0xF6}));
}

// Each direction's frames by their first bytes, as the tool's parser, the camera and the line
// trace all read them.
TEST(FrameShape, LengthByDirectionStartByteAndBlockCode) {
    using camlink::FrameSender;
    // kLengthUnknown means more bytes are needed: a tool frame starting 01 is sized only by the
    // block code after it. A length of 0 marks bytes that begin no frame of that sender.
    const std::size_t unknown = camlink::kLengthUnknown;
    const struct {
        FrameSender from;
        std::vector<std::uint8_t> head;
        std::size_t length;
    } cases[] = {
        {FrameSender::kTool, {0x02}, 19},        {FrameSender::kCamera, {0x02}, 19},
        {FrameSender::kCamera, {0x01}, 6},       {FrameSender::kCamera, {0x11, 0x73}, 6},
        {FrameSender::kTool, {0x01}, unknown},   {FrameSender::kTool, {0x01, 0x71}, 261},
        {FrameSender::kTool, {0x01, 0x72}, 517}, {FrameSender::kTool, {0x11, 0x83}, 1029},
        {FrameSender::kTool, {0x11, 0x73}, 0},   {FrameSender::kTool, {0x01, 0x06}, 0},
        {FrameSender::kCamera, {0x03}, 0},       {FrameSender::kTool, {0x06}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(camlink::FrameLength(c.from, c.head.data(), c.head.size()), c.length)
            << static_cast<int>(c.from) << " " << int{c.head[0]};
    }
    // Both helpers work from the total length: ETX sits three bytes before the end (19 - 3 = 16),
    // and the CRC covers all but the start byte, ETX and the CRC itself (6 - 3 = 3).
    EXPECT_EQ(camlink::EtxAt(19), 16u);
    EXPECT_EQ(camlink::CrcCovered(6), 3u);
}

// The tool's parser drops a would-be frame whole; the camera reads on from the next start byte
// in it.
TEST(FrameShape, WhereReadingResumesAfterABrokenFrame) {
    using camlink::FrameSender;
    const std::vector<std::uint8_t> stray = {0x02, 'q', 0x06, 0x11, 0x31, 0x55};
    // FrameSender names who sent the bytes. Camera frames are read by the tool, which skips all
    // six; tool frames are read by the camera, which resumes at the 0x11 at index 3, a start byte
    // of tool frames.
    EXPECT_EQ(camlink::ResumeAfterBrokenFrame(FrameSender::kCamera, stray.data(), 6), 6u);
    EXPECT_EQ(camlink::ResumeAfterBrokenFrame(FrameSender::kTool, stray.data(), 6), 3u);
    // With only three bytes there is no later start byte, so reading resumes at the end.
    EXPECT_EQ(camlink::ResumeAfterBrokenFrame(FrameSender::kTool, stray.data(), 3), 3u);
}

}  // namespace
