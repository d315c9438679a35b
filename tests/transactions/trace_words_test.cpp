// How the line trace words the command set: each command with every payload byte it uses and
// the value it writes, each reply with what it brought, in the command's own terms.
#include "transactions/trace_words.h"

#include <gtest/gtest.h>

#include <vector>

#include "transactions/command_set.h"

namespace {

using trans::Command;
namespace cmd = trans::cmd;

// Pads the bytes with zeros to a 15-byte payload, so the trace routines always read a full buffer.
// For example, {0x21, 0x99, 0x07} becomes those three bytes followed by twelve zeros.
std::vector<std::uint8_t> Payload(std::vector<std::uint8_t> bytes) {
    bytes.resize(15, 0);
    return bytes;
}

TEST(TraceWords, ACommandIsNamedWithTheValueItWritesAndItsCount) {
    // Each command comes from the command set itself, so the expected words follow the bytes and
    // count it really builds. The values appear in hex as the payload carries them.
    const struct {
        Command command;
        const char* words;
    } cases[] = {
        {cmd::DspEepromWrite(0x0012, 0x1000), "write DSP EEPROM 0012 = 1000"},
        {cmd::MpuEepromWrite(0x007F, 0x0000), "write MPU EEPROM 007F = 0000"},
        {cmd::WbMode(0), "write white balance mode = 00"},
        {cmd::Brightness(0x80), "write brightness = 80"},
        {cmd::DspRegisterWrite(0x35, 0x0100), "write DSP register 35 = 0100"},
        {cmd::RamWrite(0xEE00, 0x00), "write RAM EE00 = 00"},
        {cmd::SyncPhase(0x0120), "write sync phase = 0120"},
        {cmd::DefectCursorMove(0x12, 0x340), "move defect cursor = X 0012, Y 0340"},
        {cmd::DspEepromRead(0x0012), "read DSP EEPROM 0012"},
        {cmd::RamRead(0xEE00), "read RAM EE00"},
        {cmd::Menu1Preset(), "restore Menu1 presets"},
        {cmd::CameraReset(), "reset"},
    };
    // command() returns the words for a payload and writes that command's byte count through the
    // pointer.
    const camlink::CommandWords& words = *trans::TraceWords();
    for (const auto& c : cases) {
        int count = 0;
        EXPECT_EQ(words.command(c.command.bytes.data(), &count), c.words);
        EXPECT_EQ(count, c.command.count) << c.words;
    }
    // A payload that names no known command gets empty words, and count keeps its prior value, 15
    // here.
    int count = 15;
    EXPECT_EQ(words.command(Payload({0x21, 0x99, 0x07}).data(), &count), "");
    EXPECT_EQ(count, 15);
}

TEST(TraceWords, AReplySaysWhomItAnswersAndWhatItBrought) {
    // Each reply is paired with the command awaiting it. The first reply byte is the status, shown
    // as done for 0xA0 and refused with its value for 0xE0.
    const struct {
        Command command;
        std::vector<std::uint8_t> reply;
        const char* words;
    } cases[] = {
        {cmd::DspEepromRead(0x0012),
         {0xA0, 0x0C, 0x00, 0x12, 0x48, 0x2E},
         "to read DSP EEPROM 0012: done, 482E"},
        {cmd::MpuEepromRead(0x0012),
         {0xA0, 0x40, 0x00, 0x12, 0x10, 0x00},
         "to read MPU EEPROM 0012: done, 1000"},
        {cmd::DspRegisterRead(0x35),
         {0xA0, 0x0A, 0x35, 0x12, 0x34},
         "to read DSP register 35: done, 1234"},
        {cmd::AreaSampleRead(0x2F),
         {0xA0, 0x35, 0x2F, 0x00, 0x10},
         "to read area sample 2F: done, 0010"},
        {cmd::PhaseMaxRead(),
         {0xA0, 0x3A, 0x00, 0xAB, 0x03, 0xFF},
         "to read sync phase maximum: done, 03FF"},
        {cmd::WbModeRead(), {0xA0, 0x23, 0x00, 0x01}, "to read white balance mode: done, 01"},
        {cmd::RamRead(0xEE00),
         {0xA0, 0x0D, 0xEE, 0x00, 0x12, 0x00},
         "to read RAM EE00: done, EE00 12, EE01 00"},
        {cmd::Menu1BlockRead(),
         {0xA0, 0x15, 0x02, 0x04, 0x05, 0x06, 0x07},
         "to read Menu1 block: done, chroma 04, brightness 05, sharpness 06, tint 07"},
        {cmd::Menu2BlockRead(),
         {0xA0, 0x2A, 0x02, 0x01, 0x02, 0x03, 0x04, 0x3F, 0x50, 0x01, 0x20},
         "to read Menu2 block: done, AGC 01, shutter 02, BLC level 03, W/B 04, switches 3F, "
         "zoom 50, phase 0120"},
        {cmd::DefectRead(),
         {0xA0, 0x36, 0x0C, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06},
         "to read CCD defect record: done, odd X 0001 Y 0002 peek 0003, even X 0004 Y 0005 "
         "peek 0006"},
        {cmd::DspEepromRead(0x0010),
         {0xE0, 0x0C, 0x00, 0x10},
         "to read DSP EEPROM 0010: refused E0"},
        {cmd::Brightness(0x80), {0xA0}, "to write brightness: done"},
        // The reply to another read: named by what it repeats, the read awaited beside it.
        {cmd::DspEepromRead(0x0011),
         {0xA0, 0x0C, 0x00, 0x10, 0x48, 0x2E},
         "to read DSP EEPROM 0010 (while read DSP EEPROM 0011 is awaited): done, 482E"},
    };
    for (const auto& c : cases) {
        // Only the reply is padded; the command is passed as its own byte array. ReplyForTrace
        // needs both, because a reply is worded in terms of the read it answers.
        EXPECT_EQ(trans::ReplyForTrace(c.command.bytes.data(), Payload(c.reply).data()), c.words);
    }
}

}  // namespace
