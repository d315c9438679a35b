/*
 * Tests feed the receive parser one byte at a time through r_data. It returns each control byte
 * seen between frames, -1 while it takes in a frame or text, and 3 on the last byte of a good
 * frame. The fixture ties the parser to one LinkData, a fake UI whose panels and boxes are
 * checked, and a callback that records every byte the parser sends back. Reply builds full frames
 * so each test only names the payload.
 */
#include "link/rx_parser.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/frame.h"
#include "tests/support/fake_link_ui.h"

namespace {

class RxParserTest : public ::testing::Test {
  protected:
    // Keeps one return value per byte, in order, so a test can see which byte ended a frame.
    std::vector<int> Feed(const std::vector<std::uint8_t>& bytes) {
        std::vector<int> out;
        for (std::uint8_t b : bytes)
            out.push_back(parser.r_data(b));
        return out;
    }
    // The payload is padded to 15 bytes and STX goes in front, so ETX lands at index 16 and the
    // CRC follows it.
    static std::vector<std::uint8_t> Reply(std::vector<std::uint8_t> payload) {
        payload.resize(15, 0);
        payload.insert(payload.begin(), 0x02);
        camlink::AppendEtxAndCrc(payload);
        return payload;
    }

    camlink::LinkData data;
    testsupport::FakeLinkUi ui;
    std::vector<std::uint8_t> sent;
    // Anything the parser writes back to the line, such as a NAK, ends up in sent.
    camlink::RxParser parser{data, ui, [this](std::uint8_t b) { sent.push_back(b); }};
};

TEST_F(RxParserTest, ControlBytesBetweenFramesAreReturned) {
    for (std::uint8_t b : {0x00, 0x04, 0x05, 0x06, 0x15, 0x16}) {
        EXPECT_EQ(parser.r_data(b), b);
        EXPECT_EQ(data.RxParseState, 0);
    }
    EXPECT_TRUE(data.CameraId.empty());
}

TEST_F(RxParserTest, ReplyFrameReturnsEtxOnLastByteOnly) {
    const auto f = Reply({0xA0, 0x15, 0x02, 0x05, 0x03, 0x07, 0x02});
    const auto results = Feed(f);
    for (std::size_t i = 0; i + 1 < results.size(); ++i)
        EXPECT_EQ(results[i], -1) << i;
    EXPECT_EQ(results.back(), 3);
    EXPECT_EQ(data.R(0), 0xA0);
    EXPECT_EQ(data.R(6), 0x02);
    EXPECT_EQ(data.RxFrame[16], 0x03);
    EXPECT_TRUE(sent.empty());
}

TEST_F(RxParserTest, ShortFrameFillsFourPositionsAndKeepsTheRest) {
    Feed(Reply({0xA0, 0x77, 0x77, 0x77, 0x77}));
    // The ETX here arrives as the fourth byte, so only positions 0 to 3 are rewritten.
    const auto results = Feed({0x11, 0x12, 0x34, 0x03, 0xC4, 0xF6});
    EXPECT_EQ(results, (std::vector<int>{-1, -1, -1, -1, -1, 3}));
    EXPECT_EQ(data.RxFrame[0], 0x11);
    EXPECT_EQ(data.RxFrame[1], 0x12);
    EXPECT_EQ(data.RxFrame[2], 0x34);
    EXPECT_EQ(data.RxFrame[3], 0x03);
    EXPECT_EQ(data.RxFrame[4], 0x77);  // left from the earlier frame
}

TEST_F(RxParserTest, ControlBytesInsideAFrameAreData) {
    const auto f = Reply({0xA0, 0x06, 0x15, 0x02, 0x05});
    EXPECT_EQ(Feed(f).back(), 3);
    EXPECT_EQ(data.R(1), 0x06);
    EXPECT_EQ(data.R(2), 0x15);
}

TEST_F(RxParserTest, CrcMismatchSendsOneNakAndShowsLowByte) {
    auto f = Reply({0xA0});
    // f[5] is payload byte 4, because f[0] holds STX.
    f[5] ^= 0x01;  // one payload bit changed
    const auto results = Feed(f);
    EXPECT_EQ(results.back(), -1);
    EXPECT_EQ(sent, std::vector<std::uint8_t>{0x15});
    EXPECT_EQ(ui.panels[0], "ERROR SEQ = 38");  // the received CRC low byte
    EXPECT_EQ(data.RxParseState, 0);
    EXPECT_EQ(Feed(Reply({0xA0})).back(), 3);  // the repeated frame is taken
}

TEST_F(RxParserTest, WrongByteWhereEtxIsDueShowsBoxThenErrorStep) {
    std::string panel_while_box_open = "unset";
    // Panel 0 is captured while the box is showing, to check that the box comes before the status
    // line.
    ui.on_message = [&] { panel_while_box_open = ui.panels[0]; };
    // STX and 15 zeros, then 0x55 at index 16, where ETX is due.
    std::vector<std::uint8_t> f = {0x02};
    f.insert(f.end(), 15, 0x00);
    f.push_back(0x55);
    const auto results = Feed(f);
    EXPECT_EQ(results.back(), -1);
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_EQ(ui.messages[0].first, "sr_err1");
    EXPECT_EQ(ui.messages[0].second, "recv_chr");
    EXPECT_EQ(panel_while_box_open, "");  // the status line follows the box
    EXPECT_EQ(ui.panels[0], "ERROR SEQ = 55");
    EXPECT_TRUE(sent.empty());                 // no NAK for a framing fault
    EXPECT_EQ(Feed(Reply({0xA0})).back(), 3);  // the next STX starts a new frame
}

TEST_F(RxParserTest, IdentificationTextAndItsSeventeenthCharacter) {
    Feed({'C', 'A', 'M', 0x03});  // ETX between frames is a character too
    EXPECT_EQ(data.CameraId, "CAM\x03");

    data.CameraId.clear();
    // Q is the 17th letter, so after twenty letters only R, S and T are left.
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    for (char c : twenty)
        EXPECT_EQ(parser.r_data(static_cast<std::uint8_t>(c)), -1);
    EXPECT_EQ(data.CameraId, "RST");  // Q emptied it, R starts again
}

TEST_F(RxParserTest, FrameNeverFinishedWaitsForMoreBytes) {
    // State 1 means the parser is inside a frame, and the count of 3 includes the STX.
    Feed({0x02, 0xA0, 0x01});
    EXPECT_EQ(data.RxParseState, 1);
    EXPECT_EQ(data.RxCount, 3);
}

}  // namespace
