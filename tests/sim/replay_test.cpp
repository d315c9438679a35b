// A recorded session played again, without a line: the tool's units as recorded get the camera's
// recorded bytes in their order (a damaged reply, the one sent again after the NAK, a frame cut
// short and the silence after it, with the recorded gaps when asked); the first unit that differs
// is named by its trace line, and the camera goes on as the recording showed it, or, strict,
// says nothing more. What a read's reply shows goes back into the camera's state.
#include "sim/replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame.h"
#include "sim/command_set.h"

namespace {

using camlink::TraceRecord;
using camlink::TraceRecordKind;
using sim::Action;
using Bytes = std::vector<std::uint8_t>;

Bytes Frame(Bytes payload) {
    payload.resize(15, 0);
    payload.insert(payload.begin(), camlink::STX);
    camlink::AppendEtxAndCrc(payload);
    return payload;
}

const Bytes kEnq{camlink::ENQ};
const Bytes kAck{camlink::ACK};
const Bytes kNak{camlink::NAK};
const Bytes kId{'F', 'I', 'E', 'L', 'D', '-', '7'};
const Bytes kRead0{Frame({0x31, 0x40, 0x00, 0x00})};
const Bytes kRead1{Frame({0x31, 0x40, 0x00, 0x01})};
const Bytes kReply0{Frame({0xA0, 0x40, 0x00, 0x00, 0x40, 0x00})};
const Bytes kReply1{Frame({0xA0, 0x40, 0x00, 0x01, 0x12, 0x34})};
const Bytes kCut1{kReply1.begin(), kReply1.begin() + 6};
const Bytes kMenu1Write{Frame({0x21, 0x12, 0x07})};
const Bytes kMenu1Done{Frame({0xA0, 0x12})};

Bytes Damaged(Bytes frame) {
    frame.back() ^= 0xFF;
    return frame;
}

// A session as the tool's trace has it: connect, a read whose reply comes damaged and again
// after a NAK, a read whose reply is cut short and which goes out again, a Menu1 write.
std::vector<TraceRecord> Session() {
    std::vector<TraceRecord> r;
    const auto add = [&r](TraceRecordKind kind, double ms, const Bytes& bytes, std::string text) {
        TraceRecord record;
        record.line = r.size() + 1;
        record.kind = kind;
        record.ms = ms;
        record.bytes = bytes;
        record.text = std::move(text);
        r.push_back(std::move(record));
    };
    constexpr auto kTo = TraceRecordKind::kToCamera;
    constexpr auto kFrom = TraceRecordKind::kFromCamera;
    add(TraceRecordKind::kHeader, 0, {}, "# camadjust 0.2 line trace …");
    add(TraceRecordKind::kPort, 0.5, {}, "COM1 (/dev/ttyUSB0) opened");
    add(kTo, 1, kEnq, "ENQ");  // line 3
    add(kFrom, 3, kId, "identification text \"FIELD-7\"");
    add(kFrom, 3, kAck, "ACK");
    add(kTo, 10, kRead0, "command 31 40 00 00: read MPU EEPROM 0000, CRC good");  // line 6
    add(kFrom, 14, kAck, "ACK");
    add(kFrom, 40, Damaged(kReply0), "reply …, CRC bad");
    add(kTo, 41, kNak, "NAK");  // line 9
    add(kFrom, 60, kReply0, "reply …, CRC good");
    add(kTo, 61, kAck, "ACK");
    add(kTo, 70, kRead1, "command 31 40 00 01: read MPU EEPROM 0001, CRC good");  // line 12
    add(kFrom, 72, kAck, "ACK");
    add(kFrom, 80, kCut1, "frame cut short (6 bytes of 19)");
    add(TraceRecordKind::kLink, 10080, {},
        "no reply within 10 s (…): the command goes out once more");
    add(kTo, 10080, kRead1, "command 31 40 00 01: read MPU EEPROM 0001, CRC good");  // line 16
    add(kFrom, 10085, kAck, "ACK");
    add(kFrom, 10090, kReply1, "reply …, CRC good");
    add(kTo, 10091, kAck, "ACK");
    add(kTo, 10100, kMenu1Write, "command 21 12 07: write tint 7, CRC good");  // line 20
    add(kFrom, 10102, kAck, "ACK");
    add(kFrom, 10104, kMenu1Done, "reply …: done, CRC good");
    add(kTo, 10105, kAck, "ACK");
    return r;
}

Bytes All(const std::vector<Bytes>& pieces) {
    Bytes all;
    for (const Bytes& p : pieces)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Played {
    std::vector<Bytes> sent;
    std::vector<bool> cut;
    std::vector<long> waits;  // ms, before the answer of the same index
};

class ReplayTest : public ::testing::Test {
  protected:
    sim::Replay& Make(bool timing = false, bool strict = false) {
        replay = std::make_unique<sim::Replay>(
            std::vector<sim::Replay::Source>{{"field.log", Session()}},
            sim::ReplayOptions{.timing = timing,
                               .strict = strict,
                               .say = [this](const std::string& line) { said.push_back(line); }});
        return *replay;
    }
    // What the camera answers `bytes`, fed in pieces of `piece`.
    Played Feed(const Bytes& bytes, std::size_t piece = 64) {
        std::vector<Action> actions;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            replay->Receive(bytes.data() + at, std::min(piece, bytes.size() - at), camera, actions);
        Played p;
        long wait = 0;
        for (const Action& a : actions) {
            if (a.kind == Action::Kind::kWait) {
                wait += static_cast<long>(a.wait.count());
                continue;
            }
            p.sent.push_back(a.bytes);
            p.cut.push_back(a.cut_short);
            p.waits.push_back(wait);
            wait = 0;
        }
        return p;
    }

    std::unique_ptr<sim::Replay> replay;
    sim::Camera camera;
    std::vector<std::string> said;
};

TEST_F(ReplayTest, TheToolsUnitsGetTheRecordedBytesInTheirOrder) {
    Make();
    EXPECT_EQ(replay->id(), "FIELD-7");
    EXPECT_EQ(Feed(kEnq).sent, (std::vector<Bytes>{kId, kAck}));
    // A frame in pieces is answered once it is whole.
    EXPECT_EQ(Feed(kRead0, 5).sent, (std::vector<Bytes>{kAck, Damaged(kReply0)}));
    EXPECT_EQ(Feed(kNak).sent, (std::vector<Bytes>{kReply0}));
    EXPECT_TRUE(Feed(kAck).sent.empty());
    const Played cut = Feed(kRead1);
    EXPECT_EQ(cut.sent, (std::vector<Bytes>{kAck, kCut1}));
    EXPECT_EQ(cut.cut, (std::vector<bool>{false, true}));
    // The tool's own resend after the silence is the recording's next unit; ACK and the next
    // command in one read.
    EXPECT_EQ(Feed(kRead1).sent, (std::vector<Bytes>{kAck, kReply1}));
    EXPECT_EQ(Feed(All({kAck, kMenu1Write})).sent, (std::vector<Bytes>{kAck, kMenu1Done}));
    EXPECT_TRUE(said.empty());
    EXPECT_TRUE(Feed(kAck).sent.empty());
    EXPECT_EQ(
        said,
        (std::vector<std::string>{"the recording has played to its end (line 23 of field.log)"}));
    EXPECT_FALSE(replay->Left());
}

TEST_F(ReplayTest, WithTheRecordedGapsEachAnswerWaitsItsTimeAfterTheOneBefore) {
    Make(/*timing=*/true);
    EXPECT_EQ(Feed(kEnq).waits, (std::vector<long>{2, 0}));
    EXPECT_EQ(Feed(kRead0).waits, (std::vector<long>{4, 26}));
    EXPECT_EQ(Feed(kNak).waits, (std::vector<long>{19}));
}

TEST_F(ReplayTest, TheFirstUnitThatDiffersIsNamedAndTheCameraGoesOnAsTheRecordingShowedIt) {
    Make();
    Feed(kEnq);
    // The tool reads 0001 first, where the recording has it read 0000.
    const Played answer = Feed(kRead1);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0],
              "the session leaves the recording at line 6 of field.log: the recording "
              "has the tool send 02 31 40 00 00 00 00 00 00 00 00 00 00 00 00 00 03 B5 "
              "D5 (command 31 40 00 00: read MPU EEPROM 0000, CRC good), it sent 02 31 "
              "40 00 01 00 00 00 00 00 00 00 00 00 00 00 03 34 D7 (command 31 40 00 01 "
              "00 00 00 00 00 00 00 00 00 00 00: not in the command set, CRC good); the virtual "
              "camera answers from here "
              "on");
    EXPECT_TRUE(replay->Left());
    EXPECT_FALSE(replay->Silent());
    // The words the recording read, its identification, and not the write it never reached.
    EXPECT_EQ(answer.sent, (std::vector<Bytes>{kAck, kReply1}));
    EXPECT_EQ(Feed(kRead0).sent, (std::vector<Bytes>{kAck, kReply0}));
    EXPECT_EQ(All(Feed(kEnq).sent), All({kId, kAck}));
    EXPECT_EQ(camera.state().menu1.tint, sim::Menu1Settings{}.tint);
    EXPECT_EQ(said.size(), 1u);
}

TEST_F(ReplayTest, WhatThePlayedPartWroteStaysInTheCamera) {
    Make();
    Feed(All({kEnq, kRead0, kNak, kAck, kRead1, kRead1, kAck, kMenu1Write, kAck}));
    Feed(kEnq);  // past the end
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1].rfind("the session goes on past the end of the recording (line 23 of "
                            "field.log): the tool sent 05 (ENQ)",
                            0),
              0u)
        << said[1];
    EXPECT_EQ(camera.state().menu1.tint, 7);
    EXPECT_EQ(camera.state().mpu_eeprom[1], 0x1234);
    EXPECT_EQ(camera.id(), "FIELD-7");
}

TEST_F(ReplayTest, StrictlyNothingIsAnsweredOnceTheSessionLeavesTheRecording) {
    Make(/*timing=*/false, /*strict=*/true);
    Feed(kEnq);
    EXPECT_TRUE(Feed(kNak).sent.empty());
    EXPECT_TRUE(replay->Silent());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("at line 6 of field.log"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("it sent 15 (NAK); nothing is answered any more (--replay-strict)"),
              std::string::npos)
        << said[0];
    EXPECT_TRUE(Feed(kRead0).sent.empty());
    EXPECT_TRUE(Feed(kEnq).sent.empty());
}

TEST(ReplayLoad, ATraceThatCannotBeReadIsNamedWithItsLine) {
    std::string error;
    EXPECT_EQ(sim::Replay::Load({"/nonexistent/field.log"}, {}, error), nullptr);
    EXPECT_EQ(error, "cannot read /nonexistent/field.log: No such file or directory");
}

// What a read's reply shows, taken back into a fresh camera, gives the same reply again.
TEST(LearnFromReply, EveryReadsReplyGoesBackIntoTheState) {
    sim::CameraState field;
    field.dsp_registers[0x42] = 0x1234;
    field.dsp_eeprom[0x0123] = 0xBEEF;
    field.mpu_eeprom[0x7F] = 0x55AA;
    field.ram[0xEE10] = 0x12;
    field.ram[0xEE11] = 0x34;
    field.menu1 = {1, 2, 3, 5};
    field.menu2 = {.iris = 0,
                   .shutter = 9,
                   .agc = 2,
                   .wb_mode = 1,
                   .mirror = 1,
                   .blc = 1,
                   .blc_level = 6,
                   .posi = 1,
                   .sync = 1,
                   .phase = 300,
                   .zoom = 1,
                   .zoom_level = 7};
    field.area_samples[0x2F] = 0x0321;
    field.defect_record = {1, 2, 3, 4, 5, 6};
    field.pwm_ref = 0x33;
    field.phase_max = 600;
    field.ext_sync_no_use = 1;
    const std::vector<sim::Payload> reads{
        {0x31, 0x0A, 0x42},       {0x31, 0x0C, 0x01, 0x23}, {0x31, 0x40, 0x00, 0x7F},
        {0x31, 0x0D, 0xEE, 0x10}, {0x31, 0x15, 0x02},       {0x31, 0x2A, 0x02},
        {0x31, 0x23, 0x00},       {0x31, 0x35, 0x2F},       {0x31, 0x36, 0x0C},
        {0x31, 0x37, 0x01},       {0x31, 0x3A, 0x00, 0xAB}, {0x31, 0x3B, 0x01},
    };
    for (const sim::Payload& read : reads) {
        SCOPED_TRACE(testing::PrintToString(read));
        sim::CameraState seen;
        const sim::Payload reply = sim::Execute(read, field);
        ASSERT_EQ(reply[0], 0xA0);
        sim::LearnFromReply(read, reply, seen);
        EXPECT_EQ(sim::Execute(read, seen), reply);
    }
    // A refusal shows nothing.
    sim::CameraState seen;
    sim::LearnFromReply({0x31, 0x15, 0x02}, {0xE0, 0x15, 0x02, 9, 9, 9, 9}, seen);
    EXPECT_EQ(seen.menu1, sim::Menu1Settings{});
}

}  // namespace
