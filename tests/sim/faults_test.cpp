// The fault knobs, each seen from the tool's end of the line.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "link/control_bytes.h"
#include "link/frame.h"
#include "pty_peer.h"
#include "sim/pty_camera.h"

namespace {

using simtest::Bytes;
using simtest::CommandFrame;
using simtest::kDeadline;
using simtest::PayloadOf;
using simtest::PtyPeer;
using simtest::ReplyPayload;
using Clock = std::chrono::steady_clock;

constexpr std::uint8_t ACK = camlink::ACK;

// Each test gets a fresh simulated camera and a tool on its slave side. camera is declared before
// tool, so it already exists when tool opens SlavePath().
class Faults : public ::testing::Test {
  protected:
    // Changes fault knobs through Access, the same way every test here reaches the camera.
    void Set(const std::function<void(sim::Faults&)>& f) {
        camera.Access([&](sim::Camera& c) { f(c.faults()); });
    }
    std::uint8_t Brightness() {
        return camera.Access([](sim::Camera& c) { return c.state().menu1.brightness; });
    }

    sim::PtyCamera camera;
    PtyPeer tool{camera.SlavePath()};
    // A command whose good reply has the payload A0 3B 01 00. It is used wherever any plain,
    // answered command will do.
    const Bytes read_cmd = {0x31, 0x3B, 0x01};
};

TEST_F(Faults, CorruptCrcSpoilsOneTransmissionAndNakGetsTheGoodFrame) {
    Set([](sim::Faults& f) { f.corrupt_crc = 1; });
    tool.Write(CommandFrame(read_cmd));
    // The ACK is followed by one 19-byte reply. ETX is still at index 16, so only the check is
    // wrong, and a NAK brings the frame again, good this time.
    ASSERT_EQ(tool.Read(1), Bytes{ACK});
    const Bytes bad = tool.Read(19);
    ASSERT_EQ(bad.size(), 19u);
    EXPECT_FALSE(ReplyPayload(bad));
    EXPECT_EQ(bad[16], camlink::ETX);
    tool.Write({camlink::NAK});
    EXPECT_EQ(ReplyPayload(tool.Read(19)), PayloadOf({0xA0, 0x3B, 0x01, 0x00}));
}

TEST_F(Faults, CorruptCrcOnEveryTransmission) {
    // With kEvery, each resend after a NAK is spoilt as well.
    Set([](sim::Faults& f) { f.corrupt_crc = sim::kEvery; });
    tool.Write(CommandFrame(read_cmd));
    ASSERT_EQ(tool.Read(1), Bytes{ACK});
    for (int i = 0; i < 3; ++i) {
        const Bytes frame = tool.Read(19);
        ASSERT_EQ(frame.size(), 19u);
        EXPECT_FALSE(ReplyPayload(frame));
        tool.Write({camlink::NAK});
    }
}

TEST_F(Faults, BadEtxPutsAnotherByteWhereEtxIsDueOnce) {
    Set([](sim::Faults& f) { f.bad_etx = 1; });
    tool.Write(CommandFrame(read_cmd));
    ASSERT_EQ(tool.Read(1), Bytes{ACK});
    // The frame keeps its length and its STX; only the byte where ETX belongs differs.
    const Bytes frame = tool.Read(19);
    ASSERT_EQ(frame.size(), 19u);
    EXPECT_EQ(frame[0], camlink::STX);
    EXPECT_NE(frame[16], camlink::ETX);
    EXPECT_TRUE(tool.Transact(read_cmd)) << "only the next reply is spoilt";
}

TEST_F(Faults, TruncateSendsTheFirstHalfOfOneReply) {
    Set([](sim::Faults& f) { f.truncate = 1; });
    tool.Write(CommandFrame(read_cmd));
    ASSERT_EQ(tool.Read(1), Bytes{ACK});
    // Nine of the 19 bytes arrive, starting with STX and status A0.
    const Bytes half = tool.Read(9);
    ASSERT_EQ(half.size(), 9u);
    EXPECT_EQ(half[0], camlink::STX);
    EXPECT_EQ(half[1], 0xA0);
    // Nothing of the rest follows: the next exchange reads exactly its own ACK and reply.
    EXPECT_TRUE(tool.Transact(read_cmd)) << "only the next reply is cut short";
}

TEST_F(Faults, NoReplyAcknowledgesAndSendsNothingMore) {
    Set([](sim::Faults& f) { f.no_reply = 1; });
    // This command sets brightness to 2, which shows it ran even though no reply came. The
    // identification and the command that follow get their normal answers.
    tool.Write(CommandFrame({0x21, 0x10, 0x02}));
    EXPECT_EQ(tool.Read(1), Bytes{ACK});
    EXPECT_TRUE(tool.Identifies("CAMSIM-01"));
    EXPECT_EQ(Brightness(), 2) << "the command itself was received and carried out";
    EXPECT_TRUE(tool.Transact(read_cmd));
}

TEST_F(Faults, DoubleAckSendsTwoAcksBeforeTheReply) {
    Set([](sim::Faults& f) { f.double_ack = 1; });
    tool.Write(CommandFrame(read_cmd));
    // The tool must still acknowledge the reply that follows the extra ACK before the next
    // exchange.
    EXPECT_EQ(tool.Read(2), (Bytes{ACK, ACK}));
    EXPECT_TRUE(ReplyPayload(tool.Read(19)));
    tool.Write({ACK});
    EXPECT_TRUE(tool.Transact(read_cmd)) << "once only";
}

TEST_F(Faults, StatusRefusesMatchingCommandsOnceOrAlways) {
    struct Case {
        int times;
        std::uint8_t second_status;
    };
    // With a count of one, the second matching command is carried out (A0, brightness 7). With
    // kEvery it is refused again (E3, brightness stays 4). Each round resets brightness and the
    // status list first.
    for (const Case& k : {Case{1, 0xA0}, Case{sim::kEvery, 0xE3}}) {
        SCOPED_TRACE(k.times);
        camera.Access([&](sim::Camera& c) {
            c.state().menu1.brightness = 4;
            c.faults().status = {{{0x21, 0x10}, 0xE3, k.times}};
        });
        // A command that does not begin with the prefix is carried out as usual.
        const auto other = tool.Transact({0x21, 0x11, 0x06});
        ASSERT_TRUE(other);
        EXPECT_EQ((*other)[0], 0xA0);

        const auto first = tool.Transact({0x21, 0x10, 0x07});
        ASSERT_TRUE(first);
        // A refusal carries the status followed by the command's second byte.
        EXPECT_EQ(*first, PayloadOf({0xE3, 0x10}));
        EXPECT_EQ(Brightness(), 4) << "a refused command is not carried out";

        const auto second = tool.Transact({0x21, 0x10, 0x07});
        ASSERT_TRUE(second);
        EXPECT_EQ((*second)[0], k.second_status);
        EXPECT_EQ(Brightness(), k.second_status == 0xA0 ? 7 : 4);
    }
}

TEST_F(Faults, StatusPrefixCanNameTheSubAddress) {
    // A four-byte prefix reaches past the command code into its address, so only that exact read
    // is refused.
    Set([](sim::Faults& f) { f.status = {{{0x31, 0x3A, 0x00, 0xAB}, 0x81, sim::kEvery}}; });
    EXPECT_EQ((*tool.Transact({0x31, 0x3A, 0x00, 0xAB}))[0], 0x81);
    EXPECT_EQ((*tool.Transact({0x31, 0x3B, 0x01}))[0], 0xA0);
}

TEST_F(Faults, DelayHoldsTheReplyBackAfterTheAck) {
    Set([](sim::Faults& f) {
        f.delay = std::chrono::milliseconds(300);
        f.delay_times = 1;
    });
    tool.Write(CommandFrame(read_cmd));
    ASSERT_EQ(tool.Read(1), Bytes{ACK});
    const auto acked = Clock::now();
    ASSERT_TRUE(ReplyPayload(tool.Read(19)));
    // The bound is 250 ms rather than 300 because acked is taken only after the tool has read the
    // ACK.
    EXPECT_GE(Clock::now() - acked, std::chrono::milliseconds(250));
    tool.Write({ACK});
    EXPECT_TRUE(tool.Transact(read_cmd));
}

TEST_F(Faults, PacingSpacesTheBytesAtTheLineRate) {
    // 1200 bit/s, 10 bits a byte: the ACK and the 19-byte reply take at least 166 ms.
    Set([](sim::Faults& f) { f.pace_baud = 1200; });
    // sent is taken before the command goes out, so the measured time covers both the ACK and the
    // reply.
    const auto sent = Clock::now();
    tool.Write(CommandFrame(read_cmd));
    ASSERT_EQ(tool.Read(1), Bytes{ACK});
    EXPECT_TRUE(ReplyPayload(tool.Read(19)));
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(150));
}

// A USB adapter's chip passes the camera's bytes on in packets: when its latency timer, started
// by the first byte waiting, runs out, or at once when 62 bytes wait.
TEST_F(Faults, AdapterLatencyHoldsTheAnswerUntilItsTimerRunsOut) {
    // The answer to ENQ is ten bytes, well short of 62, so the whole answer waits for the full 300
    // ms timer.
    Set([](sim::Faults& f) { f.adapter_latency = std::chrono::milliseconds(300); });
    const auto sent = Clock::now();
    tool.Write({camlink::ENQ});
    ASSERT_EQ(tool.Read(1).size(), 1u);
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(300));
    // A zero timeout takes only bytes that have already arrived.
    const Bytes rest = tool.Read(9, std::chrono::milliseconds(0));
    EXPECT_EQ(rest.size(), 9u) << "the identification and its ACK pass on together";
    EXPECT_EQ(rest.back(), ACK);
}

TEST_F(Faults, AdapterPassesOnAFullPacketWithoutWaitingForItsTimer) {
    Set([](sim::Faults& f) { f.adapter_latency = std::chrono::milliseconds(3000); });
    // Four commands at once: four ACKs and four replies, 80 bytes.
    Bytes four;
    for (int i = 0; i < 4; ++i) {
        const Bytes frame = CommandFrame(read_cmd);
        four.insert(four.end(), frame.begin(), frame.end());
    }
    const auto sent = Clock::now();
    tool.Write(four);
    // Of the 80 bytes, the first 62 leave at once as a full packet. The remaining 18 leave only
    // when the 3000 ms timer runs out.
    EXPECT_EQ(tool.Read(62, std::chrono::milliseconds(2500)).size(), 62u);
    EXPECT_LT(Clock::now() - sent, std::chrono::milliseconds(3000));
    EXPECT_EQ(tool.Read(18).size(), 18u);
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(3000));
}

TEST_F(Faults, HangUpAfterAnsweringSomeFrames) {
    // ENQ does not count and the first command is answered. The second command makes the camera
    // hang up, yet both commands are still recorded.
    Set([](sim::Faults& f) { f.hangup_after = 1; });
    ASSERT_TRUE(tool.Identifies("CAMSIM-01")) << "ENQ is no frame";
    ASSERT_TRUE(tool.Transact(read_cmd));
    tool.Write(CommandFrame(read_cmd));
    EXPECT_TRUE(tool.WaitForHangUp());
    // Serving turns false once the camera has hung up.
    EXPECT_TRUE(camera.WaitFor([&] { return !camera.Serving(); }, kDeadline));
    EXPECT_EQ(camera.Commands().size(), 2u);
}

// However the block arrives, whole in one write as the tool sends it or in pieces, the line
// closes before its end and the camera keeps nothing of it.
TEST(FaultsInBlock, HangUpInTheMiddleOfABlock) {
    const std::vector<std::uint8_t> image(512, 0x5A);
    const Bytes block = camlink::BlockFrame(camlink::SOH, 0x72, image.data(), image.size());
    // The block is sent once whole in a single write, and once as only its first five bytes.
    for (const std::size_t first_write : {block.size(), std::size_t{5}}) {
        SCOPED_TRACE(first_write);
        sim::PtyCamera camera;
        PtyPeer tool{camera.SlavePath()};
        camera.Access([](sim::Camera& c) { c.faults().hangup_in_block = true; });
        const auto eeprom = [&] {
            return camera.Access([](const sim::Camera& c) { return c.state().dsp_eeprom; });
        };
        const std::vector<std::uint16_t> before = eeprom();
        ASSERT_TRUE(tool.Transact({0x31, 0x3B, 0x01}));  // commands are answered as ever

        tool.Write(Bytes(block.begin(), block.begin() + static_cast<long>(first_write)));
        EXPECT_TRUE(tool.WaitForHangUp());
        EXPECT_TRUE(tool.Read(1, std::chrono::milliseconds(0)).empty()) << "no ACK, no reply";
        EXPECT_TRUE(camera.WaitFor([&] { return !camera.Serving(); }, kDeadline));
        EXPECT_TRUE(camera.Blocks().empty());
        // The DSP EEPROM is unchanged and no block was recorded.
        EXPECT_EQ(eeprom(), before);
    }
}

TEST_F(Faults, SilentCameraAnswersNothingButStillListens) {
    Set([](sim::Faults& f) { f.silent = true; });
    // ENQ and a command go out together. The camera records the command but sends nothing and does
    // not set brightness to 1.
    Bytes traffic = {camlink::ENQ};
    const Bytes frame = CommandFrame({0x21, 0x10, 0x01});
    traffic.insert(traffic.end(), frame.begin(), frame.end());
    tool.Write(traffic);
    ASSERT_TRUE(camera.WaitForCommands(1, kDeadline));
    EXPECT_EQ(Brightness(), 4) << "a dead camera carries nothing out";
    Set([](sim::Faults& f) { f.silent = false; });
    // Had the silent camera sent anything, it would come before the identification.
    EXPECT_TRUE(tool.Identifies("CAMSIM-01"));
}

TEST_F(Faults, SilentAfterAnsweringSomeFramesAnswersNothingMoreNotEvenEnq) {
    // With silent_after 1 the camera falls silent after one answered frame. Setting -1 below turns
    // that off again.
    Set([](sim::Faults& f) { f.silent_after = 1; });
    ASSERT_TRUE(tool.Identifies("CAMSIM-01")) << "ENQ is no frame";
    ASSERT_TRUE(tool.Transact(read_cmd));
    Bytes traffic = {camlink::ENQ};
    const Bytes frame = CommandFrame({0x21, 0x10, 0x01});
    traffic.insert(traffic.end(), frame.begin(), frame.end());
    tool.Write(traffic);
    // Two commands are recorded: the answered one and the one that arrived during silence.
    ASSERT_TRUE(camera.WaitForCommands(2, kDeadline));
    EXPECT_EQ(Brightness(), 4) << "a camera fallen silent carries nothing out";
    Set([](sim::Faults& f) {
        f.silent = false;
        f.silent_after = -1;
    });
    // Had the camera answered after falling silent, that would come before the identification.
    EXPECT_TRUE(tool.Identifies("CAMSIM-01"));
}

// Frames that are good but answer something else, each where the tool would meet it: after
// the ACK, before the command's own reply.
TEST_F(Faults, RepeatAndStrayRepliesComeBeforeTheTrueReply) {
    camera.Access([](sim::Camera& c) {
        c.state().dsp_eeprom[0x0010] = 0x1010;
        c.state().dsp_eeprom[0x0020] = 0x2020;
        c.faults().repeat_reply = 1;
        c.faults().stray_reply = 1;
    });
    // The repeat fault has nothing to repeat until a reply exists, so its turn waits for the
    // second command. The stray reply uses its turn at once.
    const Bytes read_0010 = {0x31, 0x0C, 0x00, 0x10};
    // No reply before the first: nothing to repeat, and that turn is not used up.
    tool.Write(CommandFrame(read_0010));
    ASSERT_EQ(tool.Read(1), Bytes{ACK});
    // For the first command the stray reply comes, then the command's own reply. For the second,
    // the first command's reply comes once more, then the second's own.
    EXPECT_EQ(ReplyPayload(tool.Read(19)),
              PayloadOf({0xA0, 0x0C, 0x00, 0x90, 0xEF, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                         0xFF, 0xFF, 0xFF}))
        << "the stray: another address, other data";
    EXPECT_EQ(ReplyPayload(tool.Read(19)), PayloadOf({0xA0, 0x0C, 0x00, 0x10, 0x10, 0x10}));
    tool.Write({ACK});

    tool.Write(CommandFrame({0x31, 0x0C, 0x00, 0x20}));
    ASSERT_EQ(tool.Read(1), Bytes{ACK});
    EXPECT_EQ(ReplyPayload(tool.Read(19)), PayloadOf({0xA0, 0x0C, 0x00, 0x10, 0x10, 0x10}))
        << "the previous reply once more";
    EXPECT_EQ(ReplyPayload(tool.Read(19)), PayloadOf({0xA0, 0x0C, 0x00, 0x20, 0x20, 0x20}));
    EXPECT_TRUE(tool.Transact(read_cmd)) << "each once only";
}

TEST_F(Faults, ABabblingCameraAnswersNoMoreAndMixesGoodFramesIntoNoise) {
    Set([](sim::Faults& f) { f.babble_after = 1; });
    ASSERT_TRUE(tool.Transact(read_cmd));
    tool.Write(CommandFrame(read_cmd));
    // After one answered frame, the next command is acknowledged and followed by noise. Damaged
    // frames without ETX at index 16 alternate with a good frame that answers nothing that was
    // asked.
    ASSERT_EQ(tool.Read(1), Bytes{ACK}) << "acknowledged, never answered";
    for (int i = 0; i < 3; ++i) {
        const Bytes damaged = tool.Read(19);
        ASSERT_EQ(damaged.size(), 19u);
        EXPECT_NE(damaged[16], camlink::ETX);
        EXPECT_EQ(ReplyPayload(tool.Read(19)), PayloadOf({0xA0, 0x0C, 0xFF, 0xFF, 0x5A, 0x5A}));
    }
    // Only the two commands that were sent are recorded.
    EXPECT_EQ(camera.Commands().size(), 2u);
}

TEST_F(Faults, StatusRefusesABlockByItsCode) {
    // The one-byte prefix 72 matches the block by its code, and the block is refused once with E0.
    Set([](sim::Faults& f) { f.status.push_back({{0x72}, 0xE0, 1}); });
    const std::vector<std::uint8_t> image(512, 0x5A);
    tool.Write(camlink::BlockFrame(camlink::SOH, 0x72, image.data(), image.size()));
    ASSERT_EQ(tool.Read(1), Bytes{ACK});
    EXPECT_EQ(ReplyPayload(tool.Read(19)), PayloadOf({0xE0, 0x72}));
    // Word 0 still reads 0xC000 rather than data from the 5A image.
    EXPECT_EQ(camera.Access([](const sim::Camera& c) { return c.state().dsp_eeprom[0]; }), 0xC000)
        << "nothing stored";
}

}  // namespace
