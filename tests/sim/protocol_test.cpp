// The camera's side of the link over a real pseudo-terminal: identification, the
// acknowledgement procedure, damaged and split frames, block frames, and the line itself.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "link/control_bytes.h"
#include "link/crc.h"
#include "pty_peer.h"
#include "sim/pty_camera.h"

namespace {

using simtest::Bytes;
using simtest::CommandFrame;
using simtest::kDeadline;
using simtest::PayloadOf;
using simtest::PtyPeer;
using simtest::ReplyPayload;

constexpr std::uint8_t ACK = camlink::ACK;
constexpr std::uint8_t ENQ = camlink::ENQ;
constexpr std::uint8_t NAK = camlink::NAK;

class CameraLink : public ::testing::Test {
  protected:
    sim::PtyCamera camera;
    PtyPeer tool{camera.SlavePath()};
};

TEST_F(CameraLink, EnqIsAnsweredWithTheIdentificationThenAck) {
    ASSERT_TRUE(tool.is_open());
    tool.Write({ENQ});
    EXPECT_EQ(tool.Read(10), (Bytes{'C', 'A', 'M', 'S', 'I', 'M', '-', '0', '1', ACK}));
}

TEST_F(CameraLink, CommandIsAcknowledgedThenAnsweredWithAReplyFrame) {
    tool.Write(CommandFrame({0x31, 0x0C, 0x00, 0x86}));
    ASSERT_EQ(tool.Read(1), Bytes{ACK});
    const Bytes frame = tool.Read(19);
    const auto reply = ReplyPayload(frame);
    ASSERT_TRUE(reply) << "not a valid reply frame";
    // Status, the group and address repeated, the EEPROM word in bytes 4 and 5.
    EXPECT_EQ(*reply, PayloadOf({0xA0, 0x0C, 0x00, 0x86, 0xC0, 0x86}));
    tool.Write({ACK});
    EXPECT_TRUE(tool.Identifies("CAMSIM-01")) << "the tool's ACK must not be answered";
}

TEST_F(CameraLink, ResetIsCompletedByAckAlone) {
    tool.Write(CommandFrame({0xF1}));
    EXPECT_EQ(tool.Read(1), Bytes{ACK});
    EXPECT_TRUE(tool.Identifies("CAMSIM-01")) << "something followed the reset's ACK";
    EXPECT_EQ(camera.Access([](sim::Camera& c) { return c.state().resets; }), 1);
}

TEST_F(CameraLink, NakBringsTheLastFrameAgain) {
    tool.Write(CommandFrame({0x31, 0x3A, 0x00, 0xAB}));
    ASSERT_EQ(tool.Read(1), Bytes{ACK});
    const Bytes first = tool.Read(19);
    ASSERT_TRUE(ReplyPayload(first));
    tool.Write({NAK});
    EXPECT_EQ(tool.Read(19), first);
    tool.Write({NAK});
    EXPECT_EQ(tool.Read(19), first);
}

TEST_F(CameraLink, FrameWithABadCrcIsAnsweredWithNakAndNotCarriedOut) {
    Bytes frame = CommandFrame({0x21, 0x10, 0x07});
    frame[3] ^= 0x01;  // one payload bit changed on the way
    tool.Write(frame);
    EXPECT_EQ(tool.Read(1), Bytes{NAK});
    EXPECT_TRUE(tool.Identifies("CAMSIM-01"));
    EXPECT_TRUE(camera.Commands().empty());
    EXPECT_EQ(camera.Access([](sim::Camera& c) { return c.state().menu1.brightness; }), 4);
}

TEST_F(CameraLink, NakBeforeAnyFrameIsIgnored) {
    tool.Write({NAK});
    EXPECT_TRUE(tool.Identifies("CAMSIM-01"));
}

TEST_F(CameraLink, NoiseBetweenFramesAndFramesInPiecesAreUnderstood) {
    const Bytes frame = CommandFrame({0x31, 0x3B, 0x01});
    Bytes noise = {'x', 0xFF, camlink::ETX, 0x80};
    tool.Write(noise);
    // The frame in three reads, the first one behind the noise.
    tool.Write(Bytes(frame.begin(), frame.begin() + 1));
    ASSERT_TRUE(
        camera.WaitFor([&] { return camera.Received().size() == noise.size() + 1; }, kDeadline));
    tool.Write(Bytes(frame.begin() + 1, frame.begin() + 10));
    ASSERT_TRUE(
        camera.WaitFor([&] { return camera.Received().size() == noise.size() + 10; }, kDeadline));
    tool.Write(Bytes(frame.begin() + 10, frame.end()));
    ASSERT_EQ(tool.Read(1), Bytes{ACK});
    EXPECT_EQ(ReplyPayload(tool.Read(19)), PayloadOf({0xA0, 0x3B, 0x01, 0x00}));
    tool.Write({ACK});

    // A stray start byte in the noise: the frame behind it is still found.
    Bytes stray = {camlink::STX, 'q', 'r'};
    const Bytes second = CommandFrame({0x31, 0x37, 0x01});
    stray.insert(stray.end(), second.begin(), second.end());
    tool.Write(stray);
    ASSERT_EQ(tool.Read(1), Bytes{ACK});
    EXPECT_EQ(ReplyPayload(tool.Read(19)), PayloadOf({0xA0, 0x37, 0x01, 0x80}));

    EXPECT_EQ(camera.Commands(), (std::vector<sim::Payload>{PayloadOf({0x31, 0x3B, 0x01}),
                                                            PayloadOf({0x31, 0x37, 0x01})}));
}

TEST(CameraLinkQuiet, StartByteFollowedBySilenceIsForgotten) {
    sim::ServerOptions options;
    options.frame_timeout = std::chrono::milliseconds(50);
    sim::PtyCamera camera(options);
    PtyPeer tool(camera.SlavePath());
    // The ENQ would be frame data if the stray STX were taken for a frame's start for good.
    tool.Write({camlink::STX, 'n', ENQ});
    EXPECT_EQ(tool.Read(10), (Bytes{'C', 'A', 'M', 'S', 'I', 'M', '-', '0', '1', ACK}));
}

Bytes BlockFrame(std::uint8_t start, std::uint8_t code, const Bytes& image) {
    Bytes frame = {start, code};
    frame.insert(frame.end(), image.begin(), image.end());
    frame.push_back(camlink::ETX);
    const std::uint16_t crc = camlink::FrameCrc(frame.data() + 1, frame.size() - 1);
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    return frame;
}

TEST_F(CameraLink, BlockFramesLoadTheEepromImage) {
    struct Case {
        std::uint8_t start, code;
        std::size_t size;
    };
    // The MPU EEPROM's 128 words take the first 256 bytes of a larger block.
    for (const Case& k : {Case{camlink::SOH, 0x71, 256}, Case{camlink::SOH, 0x73, 1024},
                          Case{camlink::DC1, 0x83, 1024}}) {
        SCOPED_TRACE(k.code);
        Bytes image(k.size);
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<std::uint8_t>(i * 7);
        image[0x24] = 0xCD;  // word 0012 = ABCD, low byte first
        image[0x25] = 0xAB;
        const Bytes frame = BlockFrame(k.start, k.code, image);
        // Written in two pieces, as the largest block is.
        tool.Write(Bytes(frame.begin(), frame.begin() + 769 % frame.size()));
        tool.Write(Bytes(frame.begin() + 769 % frame.size(), frame.end()));
        ASSERT_EQ(tool.Read(1), Bytes{ACK});
        const auto reply = ReplyPayload(tool.Read(19));
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)[0], 0xA0);
        tool.Write({ACK});

        const bool dsp = k.start == camlink::SOH;
        const std::size_t stored = dsp ? k.size : 2 * sim::kMpuEepromWords;
        const auto words = camera.Access([&](sim::Camera& c) {
            const auto& e = dsp ? c.state().dsp_eeprom : c.state().mpu_eeprom;
            return std::vector<std::uint16_t>{e[0x12], e[stored / 2 - 1],
                                              dsp ? e[stored / 2] : std::uint16_t(e.size())};
        });
        EXPECT_EQ(words[0], 0xABCD);
        EXPECT_EQ(words[1], image[stored - 2] | image[stored - 1] << 8);
        EXPECT_EQ(words[2], dsp ? 0xC000 + stored / 2 : sim::kMpuEepromWords) << "beyond";
        ASSERT_FALSE(camera.Blocks().empty());
        EXPECT_EQ(camera.Blocks().back().image, image);
    }
}

TEST_F(CameraLink, BlockFrameWithABadCrcIsAnsweredWithNak) {
    Bytes frame = BlockFrame(camlink::SOH, 0x72, Bytes(512, 0x11));
    frame[100] ^= 0x40;
    tool.Write(frame);
    EXPECT_EQ(tool.Read(1), Bytes{NAK});
    EXPECT_TRUE(camera.Blocks().empty());
    EXPECT_EQ(camera.Access([](sim::Camera& c) { return c.state().dsp_eeprom[49]; }), 0xC031);
}

TEST_F(CameraLink, RecordsEveryByteAndEveryCommandInOrder) {
    const Bytes a = CommandFrame({0x21, 0x11, 0x02});
    const Bytes b = CommandFrame({0xF1});
    ASSERT_TRUE(tool.Identifies("CAMSIM-01"));
    ASSERT_TRUE(tool.Transact({0x21, 0x11, 0x02}));
    tool.Write(b);
    ASSERT_EQ(tool.Read(1), Bytes{ACK});
    ASSERT_TRUE(camera.WaitForCommands(2, kDeadline));
    // The server records what it sent once the write has returned, which may be after the
    // peer has read it.
    ASSERT_TRUE(
        camera.WaitFor([&] { return camera.Sent().size() == 10u + 1 + 19 + 1; }, kDeadline));

    Bytes expected = {ENQ};
    expected.insert(expected.end(), a.begin(), a.end());
    expected.push_back(ACK);
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(camera.Received(), expected);
    EXPECT_EQ(camera.Commands(),
              (std::vector<sim::Payload>{PayloadOf({0x21, 0x11, 0x02}), PayloadOf({0xF1})}));
    EXPECT_EQ(camera.Sent().size(), 10u + 1 + 19 + 1);

    camera.ClearRecords();
    EXPECT_TRUE(camera.Received().empty());
    EXPECT_TRUE(camera.Commands().empty());
}

// The tool opens the slave with TIOCEXCL and an exclusive flock, closes it and opens it again;
// the camera serves across that, and a second opener is refused.
TEST(PtyCameraLine, ToolOpensExclusivelyAndMayCloseAndReopen) {
    sim::ServerOptions options;
    options.id = "CYCLE";
    sim::PtyCamera camera(options);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        PtyPeer tool(camera.SlavePath());
        ASSERT_TRUE(tool.is_open()) << "open refused, errno " << tool.open_errno();
        PtyPeer second(camera.SlavePath());
        EXPECT_FALSE(second.is_open());
        EXPECT_TRUE(tool.Identifies("CYCLE"));
        EXPECT_TRUE(tool.Transact({0x31, 0x15, 0x02}));
    }
    EXPECT_TRUE(camera.Serving());
}

TEST(PtyCameraLine, HangUpClosesTheLineUnderTheTool) {
    sim::PtyCamera camera;
    PtyPeer tool(camera.SlavePath());
    ASSERT_TRUE(tool.Identifies("CAMSIM-01"));
    camera.HangUp();
    EXPECT_TRUE(tool.WaitForHangUp());
    EXPECT_TRUE(camera.WaitFor([&] { return !camera.Serving(); }, kDeadline));
}

// A camera that serves for hours (camsim, a Repeat loop) keeps only its newest traffic.
TEST(PtyCameraLine, RecordsKeepTheNewestTrafficWithinBounds) {
    sim::ServerOptions options;
    options.recorded_bytes = 100;
    sim::PtyCamera camera(options);
    PtyPeer tool(camera.SlavePath());
    const Bytes last = {0x31, 0x3B, 0x01};
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(tool.Transact({0x31, 0x15, 0x02}));
    ASSERT_TRUE(tool.Transact(last));  // 21 exchanges of 40 bytes
    ASSERT_TRUE(camera.WaitFor([&] { return camera.Commands().size() == 21; }, kDeadline));
    ASSERT_TRUE(camera.WaitFor([&] { return camera.Received().back() == ACK; }, kDeadline));
    const Bytes received = camera.Received();
    EXPECT_GE(received.size(), 100U);
    EXPECT_LT(received.size(), 200U);
    const Bytes frame = CommandFrame(last);
    // The newest command frame and the tool's ACK of its reply are the record's end.
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), received.end() - 20));
    EXPECT_LT(camera.Sent().size(), 200U);

    sim::Camera direct;
    std::vector<sim::Action> answers;
    const Bytes command = CommandFrame({0x31, 0x15, 0x02});
    for (std::size_t i = 0; i < 2 * sim::Camera::kRecordedCommands; ++i) {
        direct.Receive(command.data(), command.size(), answers);
        answers.clear();
    }
    direct.Receive(frame.data(), frame.size(), answers);
    EXPECT_EQ(direct.commands().size(), sim::Camera::kRecordedCommands + 1);
    EXPECT_EQ(direct.commands().back(), PayloadOf(last));
}

}  // namespace
