// The command set against the camera's payload table and the page examples, and the reply
// readers against the replies the camera sends.
#include "transactions/command_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/hex.h"
#include "link/link_data.h"

namespace {

using trans::Command;
namespace cmd = trans::cmd;
using Bytes = std::vector<std::uint8_t>;

// The held command and the reply a decoder sees.
camlink::LinkData Exchange(const Command& sent, const Bytes& reply) {
    // Load writes the command after the start byte and returns its count, and FinishCommandFrame
    // frames it with that count, as the send routine does; the decoders under test read both
    // frames.
    camlink::LinkData d;
    camlink::FinishCommandFrame(d.TxFrame, trans::Load(d.TxFrame, sent));
    // STX at RxFrame[0] marks a full reply frame, and reply[0] (the status byte) lands at
    // RxFrame[1]; tests overwrite RxFrame[0] with SOH or DC1 to turn the same bytes into a short
    // frame.
    d.RxFrame[0] = camlink::STX;
    for (std::size_t k = 0; k < reply.size(); ++k)
        d.RxFrame[k + 1] = reply[k];
    return d;
}

// Each builder is checked against its payload as listed, without padding. Multi-byte arguments go
// high byte first: SyncPhase(300) is 0x012C, so 01 2C. ZoomLevel puts the level in the high
// nibble: 8 gives 0x80, and 17 gives 0x110, of which only the low byte 0x10 is sent.
TEST(CommandSet, EveryBuilderHasItsPayloadAndCount) {
    struct Case {
        const char* what;
        Command c;
        Bytes bytes;
    };
    const Case cases[] = {
        {"DspRegisterRead", cmd::DspRegisterRead(0x35), {0x31, 0x0A, 0x35}},
        {"DspRegisterWrite", cmd::DspRegisterWrite(0x35, 0x012C), {0x21, 0x0A, 0x35, 0x01, 0x2C}},
        {"HsPulseDelay", cmd::HsPulseDelay(0x1234), {0x21, 0x0A, 0x42, 0x12, 0x34, 0x01}},
        {"DspEepromRead", cmd::DspEepromRead(0x0012), {0x31, 0x0C, 0x00, 0x12}},
        {"DspEepromWrite",
         cmd::DspEepromWrite(0x0012, 0xABCD),
         {0x21, 0x0C, 0x00, 0x12, 0xAB, 0xCD}},
        {"MpuEepromRead", cmd::MpuEepromRead(0x007F), {0x31, 0x40, 0x00, 0x7F}},
        {"MpuEepromWrite",
         cmd::MpuEepromWrite(0x0100, 0xFFFF),
         {0x21, 0x40, 0x01, 0x00, 0xFF, 0xFF}},
        {"ExtSyncCellRead", cmd::ExtSyncCellRead(), {0x31, 0x0C, 0x00, 0x86}},
        {"ExtSyncCellWrite", cmd::ExtSyncCellWrite(0x1D34), {0x21, 0x0C, 0x00, 0x86, 0x1D, 0x34}},
        {"RamRead", cmd::RamRead(0xEE02), {0x31, 0x0D, 0xEE, 0x02, 0x01}},
        {"RamWrite", cmd::RamWrite(0xEE01, 0x5A), {0x21, 0x0D, 0xEE, 0x01, 0x5A}},
        {"Brightness", cmd::Brightness(8), {0x21, 0x10, 0x08}},
        {"Chroma", cmd::Chroma(5), {0x21, 0x11, 0x05}},
        {"Tint", cmd::Tint(2), {0x21, 0x12, 0x02}},
        {"Sharpness", cmd::Sharpness(7), {0x21, 0x13, 0x07}},
        {"Menu1BlockRead", cmd::Menu1BlockRead(), {0x31, 0x15, 0x02}},
        {"Menu1Preset", cmd::Menu1Preset(), {0x21, 0x15, 0x01, 0x00}},
        {"Iris", cmd::Iris(1), {0x21, 0x20, 0x01}},
        {"Shutter", cmd::Shutter(15), {0x21, 0x21, 0x0F}},
        {"Agc", cmd::Agc(2), {0x21, 0x22, 0x02}},
        {"WbModeRead", cmd::WbModeRead(), {0x31, 0x23, 0x00}},
        {"WbMode", cmd::WbMode(2), {0x21, 0x23, 0x00, 0x02}},
        {"AwcTrigger", cmd::AwcTrigger(), {0x21, 0x23, 0x01}},
        {"WbPreset", cmd::WbPreset(1), {0x21, 0x23, 0x01, 0x01}},
        {"Mirror", cmd::Mirror(1), {0x21, 0x24, 0x01}},
        {"BlcOnOff", cmd::BlcOnOff(1), {0x21, 0x25, 0x00, 0x01}},
        {"BlcLevel", cmd::BlcLevel(3), {0x21, 0x25, 0x01, 0x03}},
        {"PosiNega", cmd::PosiNega(1), {0x21, 0x26, 0x01}},
        {"SyncIntExt", cmd::SyncIntExt(1), {0x21, 0x27, 0x00, 0x01}},
        {"SyncPhase", cmd::SyncPhase(300), {0x21, 0x27, 0x01, 0x01, 0x2C}},
        {"ZoomOnOff", cmd::ZoomOnOff(1), {0x21, 0x28, 0x00, 0x01}},
        {"ZoomLevel", cmd::ZoomLevel(8), {0x21, 0x28, 0x01, 0x80}},
        {"ZoomLevel low byte", cmd::ZoomLevel(17), {0x21, 0x28, 0x01, 0x10}},
        {"Menu2BlockRead", cmd::Menu2BlockRead(), {0x31, 0x2A, 0x02}},
        {"Menu2Preset", cmd::Menu2Preset(), {0x21, 0x2A, 0x01, 0x00}},
        {"PhaseMaxRead", cmd::PhaseMaxRead(), {0x31, 0x3A, 0x00, 0xAB}},
        {"StoreSettings", cmd::StoreSettings(), {0x21, 0x39, 0x00}},
        {"AtwFixPreset", cmd::AtwFixPreset(), {0x21, 0x30, 0x00, 0x01}},
        {"Atw5600kPreset", cmd::Atw5600kPreset(), {0x21, 0x30, 0x01}},
        {"PushSwitch Right", cmd::PushSwitchPress(trans::PushSwitch::kRight), {0x21, 0x32, 0x00}},
        {"PushSwitch Up", cmd::PushSwitchPress(trans::PushSwitch::kUp), {0x21, 0x32, 0x03}},
        {"PushSwitch Enter", cmd::PushSwitchPress(trans::PushSwitch::kEnter), {0x21, 0x32, 0x04}},
        {"AreaSampleRead", cmd::AreaSampleRead(0x2F), {0x31, 0x35, 0x2F}},
        {"DefectRead", cmd::DefectRead(), {0x31, 0x36, 0x0C}},
        {"DefectCursorDisplay", cmd::DefectCursorDisplay(1), {0x21, 0x36, 0x01, 0x01}},
        {"DefectCursorMove",
         cmd::DefectCursorMove(0x0100, 0x008A),
         {0x21, 0x36, 0x01, 0x02, 0x01, 0x00, 0x00, 0x8A}},
        {"DefectSave", cmd::DefectSave(), {0x21, 0x36, 0x02}},
        {"DefectCancel", cmd::DefectCancel(), {0x21, 0x36, 0x03}},
        {"DefectLens", cmd::DefectLens(1), {0x21, 0x36, 0x05, 0x01}},
        {"DefectCorrection", cmd::DefectCorrection(1), {0x21, 0x36, 0x07, 0x01}},
        {"KfFix on", cmd::KfFix(true), {0x21, 0x36, 0x10, 0x01}},
        {"KfRev off", cmd::KfRev(false), {0x21, 0x36, 0x11, 0x00}},
        {"PwmRefRead", cmd::PwmRefRead(), {0x31, 0x37, 0x01}},
        {"PwmRefWrite", cmd::PwmRefWrite(0xB0), {0x21, 0x37, 0x01, 0xB0, 0x01}},
        {"ShutterUse", cmd::ShutterUse(1), {0x21, 0x37, 0x02, 0x01}},
        {"ExtSyncUseRead", cmd::ExtSyncUseRead(), {0x31, 0x3B, 0x01}},
        {"ExtSyncUseWrite", cmd::ExtSyncUseWrite(1), {0x21, 0x3B, 0x01, 0x01}},
        {"CameraReset", cmd::CameraReset(), {0xF1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The count is the number of listed bytes, CameraReset's lone F1 giving 1.
        EXPECT_EQ(c.c.count, static_cast<int>(c.bytes.size()));
        Bytes padded = c.bytes;
        // A Command holds 15 payload bytes; every byte past the count must be zero, which the
        // padding makes the expected value check.
        padded.resize(15, 0);
        EXPECT_EQ(Bytes(c.c.bytes.begin(), c.c.bytes.end()), padded);
        // Every command names what it is: a decoder can recognise it once it has been sent.
        EXPECT_TRUE(trans::Sent(Exchange(c.c, {}), c.c));
    }
}

// Every command the tool sends by name, from its bytes on the line: the name the line trace
// and the camera's log give it.
TEST(CommandName, NamesEveryCommandOfTheSetFromItsBytes) {
    // Names give the address in hex: four digits for EEPROM and RAM, two for a DSP register, an
    // area sample or a push switch. A payload the set does not know gets the empty name.
    struct Case {
        Bytes payload;
        const char* name;
    };
    const Case cases[] = {
        {{0x31, 0x0A, 0x35}, "read DSP register 35"},
        {{0x21, 0x0A, 0x35, 0x01, 0x2C}, "write DSP register 35"},
        {{0x21, 0x0A, 0x42, 0x12, 0x34, 0x01}, "write DSP register 42 (HS pulse delay)"},
        {{0x31, 0x0C, 0x00, 0x12}, "read DSP EEPROM 0012"},
        {{0x31, 0x0C, 0x00, 0x86}, "read DSP EEPROM 0086"},
        {{0x21, 0x0C, 0x01, 0xFF, 0xAB, 0xCD}, "write DSP EEPROM 01FF"},
        {{0x31, 0x40, 0x00, 0x7F}, "read MPU EEPROM 007F"},
        {{0x21, 0x40, 0x01, 0x00, 0xFF, 0xFF}, "write MPU EEPROM 0100"},
        {{0x31, 0x0D, 0xEE, 0x02, 0x01}, "read RAM EE02"},
        {{0x21, 0x0D, 0xEE, 0x01, 0x5A}, "write RAM EE01"},
        {{0x21, 0x10, 0x08}, "write brightness"},
        {{0x21, 0x11, 0x05}, "write chroma"},
        {{0x21, 0x12, 0x02}, "write tint"},
        {{0x21, 0x13, 0x07}, "write sharpness"},
        {{0x31, 0x15, 0x02}, "read Menu1 block"},
        {{0x21, 0x15, 0x01, 0x00}, "restore Menu1 presets"},
        {{0x21, 0x20, 0x01}, "write iris"},
        {{0x21, 0x21, 0x0F}, "write shutter"},
        {{0x21, 0x22, 0x02}, "write AGC"},
        {{0x31, 0x23, 0x00}, "read white balance mode"},
        {{0x21, 0x23, 0x00, 0x02}, "write white balance mode"},
        {{0x21, 0x23, 0x01}, "write W/B preset (AWC trigger)"},
        {{0x21, 0x23, 0x01, 0x03}, "write W/B preset (AWC trigger)"},
        {{0x21, 0x24, 0x01}, "write mirror"},
        {{0x21, 0x25, 0x00, 0x01}, "write BLC on/off"},
        {{0x21, 0x25, 0x01, 0x07}, "write BLC level"},
        {{0x21, 0x26, 0x01}, "write posi/nega"},
        {{0x21, 0x27, 0x00, 0x01}, "write sync INT/EXT"},
        {{0x21, 0x27, 0x01, 0x01, 0x2C}, "write sync phase"},
        {{0x21, 0x28, 0x00, 0x01}, "write zoom on/off"},
        {{0x21, 0x28, 0x01, 0x30}, "write zoom level"},
        {{0x31, 0x2A, 0x02}, "read Menu2 block"},
        {{0x21, 0x2A, 0x01, 0x00}, "restore Menu2 presets"},
        {{0x31, 0x3A, 0x00, 0xAB}, "read sync phase maximum"},
        {{0x21, 0x39, 0x00}, "store settings"},
        {{0x21, 0x30, 0x00, 0x01}, "ATW FIX preset"},
        {{0x21, 0x30, 0x01}, "ATW 5600K preset"},
        {{0x21, 0x32, 0x03}, "press push switch 03"},
        {{0x31, 0x35, 0x2F}, "read area sample 2F"},
        {{0x31, 0x36, 0x0C}, "read CCD defect record"},
        {{0x21, 0x36, 0x01, 0x02, 0x01, 0x00, 0x00, 0x80}, "move defect cursor"},
        {{0x21, 0x36, 0x01, 0x01}, "show or hide defect cursor"},
        {{0x21, 0x36, 0x02}, "save defect position"},
        {{0x21, 0x36, 0x03}, "cancel defect position"},
        {{0x21, 0x36, 0x05, 0x01}, "write defect lens"},
        {{0x21, 0x36, 0x07, 0x01}, "write defect correction"},
        {{0x21, 0x36, 0x10, 0x01}, "write KF_FIX"},
        {{0x21, 0x36, 0x11, 0x00}, "write KF_REV"},
        {{0x31, 0x37, 0x01}, "read PWM reference"},
        {{0x21, 0x37, 0x01, 0x7C, 0x01}, "write PWM reference"},
        {{0x21, 0x37, 0x02, 0x01}, "write shutter use"},
        {{0x31, 0x3B, 0x01}, "read EXT SYNC use"},
        {{0x21, 0x3B, 0x01, 0x01}, "write EXT SYNC use"},
        {{0xF1}, "reset"},
        // Typed on the Debug page, unknown to the set.
        {{0x31, 0x99, 0x01}, ""},
        {{0x21, 0x36, 0x09}, ""},
        {{0x00}, ""},
    };
    for (const Case& c : cases) {
        Bytes payload = c.payload;
        // CommandName reads a whole payload, so each case is zero-padded to kPayloadSize; on
        // failure only the listed bytes are printed in hex.
        payload.resize(camlink::kPayloadSize, 0);
        EXPECT_EQ(trans::CommandName(payload.data()), c.name)
            << camlink::BytesToHex(c.payload.data(), c.payload.size());
    }
}

// A trace's summary counts the commands of one kind together, whatever address they name.
TEST(CommandKind, IsTheNameWithoutItsAddress) {
    // The kind drops a trailing address (0012, 0100, register 35, switch 03), but the HS pulse
    // delay keeps its register number because it is a kind of its own; an unknown payload still
    // gives the empty string.
    struct Case {
        Bytes payload;
        const char* kind;
    };
    const Case cases[] = {
        {{0x31, 0x0C, 0x00, 0x12}, "read DSP EEPROM"},
        {{0x21, 0x40, 0x01, 0x00, 0xFF, 0xFF}, "write MPU EEPROM"},
        {{0x21, 0x0A, 0x35, 0x01, 0x2C}, "write DSP register"},
        {{0x21, 0x0A, 0x42, 0x12, 0x34, 0x01}, "write DSP register 42 (HS pulse delay)"},
        {{0x21, 0x32, 0x03}, "press push switch"},
        {{0x21, 0x10, 0x08}, "write brightness"},
        {{0xF1}, "reset"},
        {{0x31, 0x99, 0x01}, ""},
    };
    for (const Case& c : cases) {
        Bytes payload = c.payload;
        payload.resize(camlink::kPayloadSize, 0);
        EXPECT_EQ(trans::CommandKind(payload.data()), c.kind)
            << camlink::BytesToHex(c.payload.data(), c.payload.size());
    }
}

// The frame starts filled with 0x77 so that any byte Load touches outside tx[1] to tx[count] would
// show.
TEST(Load, WritesOnlyTheMeaningfulBytesAfterTheStartByte) {
    camlink::CommandFrame tx;
    tx.fill(0x77);  // an earlier, longer command and whatever framing it had
    // Brightness(3) is three bytes, 21 10 03, written to tx[1..3]; tx[0] and tx[4] on keep their
    // 0x77.
    EXPECT_EQ(trans::Load(tx, cmd::Brightness(3)), 3);
    const camlink::CommandFrame expected = {0x77, 0x21, 0x10, 0x03, 0x77, 0x77, 0x77,
                                            0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
                                            0x77, 0x77, 0x77, 0x77, 0x77};
    EXPECT_EQ(tx, expected);

    // The send routine then zeroes what the earlier command left behind.
    camlink::FinishCommandFrame(tx, trans::Load(tx, cmd::CameraReset()));
    // Of the first 17 bytes: STX at 0, F1 at 1, zeros over the rest of the 15 payload bytes (the
    // 0x77 left by Load is gone), and 03 at 16.
    EXPECT_EQ(camlink::BytesToHex(tx.data(), 17),
              "02F10000000000000000000000000000"
              "03");
}

// Sent compares only the bytes that identify a command, never its data. The EXT SYNC cell
// prototype matches DSP EEPROM reads at 0086 and 0186 alike, since only the low address byte is
// compared; the phase maximum read needs AB in byte 3 but not byte 2; the EXT SYNC use read
// matches on its group byte alone; an empty Command matches nothing.
TEST(Sent, TellsTheHeldCommandApartByItsFixedBytes) {
    struct Case {
        const char* what;
        Command held;
        Command prototype;
        bool sent;
    };
    const Case cases[] = {
        {"preset", cmd::Menu1Preset(), cmd::Menu1Preset(), true},
        {"block read is no preset", cmd::Menu1BlockRead(), cmd::Menu1Preset(), false},
        {"preset is no block read", cmd::Menu1Preset(), cmd::Menu1BlockRead(), false},
        {"menu2 preset is no menu1 preset", cmd::Menu2Preset(), cmd::Menu1Preset(), false},
        {"data is not compared", cmd::Brightness(3), cmd::Brightness(0), true},
        {"other group", cmd::Chroma(3), cmd::Brightness(3), false},
        {"exit", cmd::StoreSettings(), cmd::StoreSettings(), true},
        {"W/B mode vs AWC", cmd::AwcTrigger(), cmd::WbMode(0), false},
        {"BLC level vs on/off", cmd::BlcLevel(0), cmd::BlcOnOff(0), false},
        {"phase vs INT/EXT", cmd::SyncPhase(0), cmd::SyncIntExt(0), false},
        {"any EEPROM address", cmd::DspEepromRead(0x0055), cmd::DspEepromRead(0), true},
        {"DSP vs MPU EEPROM", cmd::MpuEepromRead(0), cmd::DspEepromRead(0), false},
        {"read vs write", cmd::DspEepromWrite(0, 0), cmd::DspEepromRead(0), false},
        {"cell 0086", cmd::DspEepromRead(0x0086), cmd::ExtSyncCellRead(), true},
        {"cell x086: byte 2 is not looked at", cmd::DspEepromRead(0x0186), cmd::ExtSyncCellRead(),
         true},
        {"cell 0087", cmd::DspEepromRead(0x0087), cmd::ExtSyncCellRead(), false},
        {"cell write", cmd::DspEepromWrite(0x0086, 0x1234), cmd::ExtSyncCellWrite(0), true},
        {"cell read is no cell write", cmd::ExtSyncCellRead(), cmd::ExtSyncCellWrite(0), false},
        {"phase max", cmd::PhaseMaxRead(), cmd::PhaseMaxRead(), true},
        {"phase max without AB", Command{{0x31, 0x3A, 0x00, 0xAC}, 4}, cmd::PhaseMaxRead(), false},
        {"phase max, byte 2 free", Command{{0x31, 0x3A, 0x07, 0xAB}, 4}, cmd::PhaseMaxRead(), true},
        {"ext sync use by group", Command{{0x31, 0x3B, 0x02}, 3}, cmd::ExtSyncUseRead(), true},
        {"HS pulse delay is a register write", cmd::HsPulseDelay(0), cmd::DspRegisterWrite(0, 0),
         true},
        {"other register is no HS pulse delay", cmd::DspRegisterWrite(0x41, 0),
         cmd::HsPulseDelay(0), false},
        {"defect read", cmd::DefectRead(), cmd::DefectRead(), true},
        {"defect save is no read", cmd::DefectSave(), cmd::DefectRead(), false},
        {"reset", cmd::CameraReset(), cmd::CameraReset(), true},
        {"a prototype that names nothing matches nothing", cmd::Brightness(0), Command{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(trans::Sent(Exchange(c.held, {}), c.prototype), c.sent);
    }
}

// The code byte tells a read (31) from a write (21), and the two bytes after the group give the
// address high byte first: MpuEepromRead(0x007E) sends 40 00 7E, read back as 0x007E.
TEST(Sent, CodeAndAddressOfTheHeldCommand) {
    const auto d = Exchange(cmd::MpuEepromRead(0x007E), {});
    EXPECT_TRUE(trans::SentRead(d));
    EXPECT_FALSE(trans::SentWrite(d));
    EXPECT_EQ(trans::SentAddress(d), 0x007E);
    EXPECT_TRUE(trans::SentWrite(Exchange(cmd::RamWrite(0xEE01, 1), {})));
    EXPECT_EQ(trans::SentAddress(Exchange(cmd::RamRead(0xFFFE), {})), 0xFFFE);
}

// A0 is the done status; A1, 00, 20 and FF are not, so the whole byte matters, not only its high
// bits.
TEST(Reply, StatusDone) {
    EXPECT_TRUE(trans::Done(Exchange(cmd::Brightness(0), {0xA0, 0x10})));
    for (std::uint8_t s : {0x00, 0xA1, 0x20, 0xFF}) {
        EXPECT_FALSE(trans::Done(Exchange(cmd::Brightness(0), {s})));
    }
}

// After A0 15 02 the camera sends 05 03 07 02, which the decoder reads as chroma 5, brightness 3,
// sharpness 7 and tint 2: the reply's order is not the order of the fields.
TEST(Reply, Menu1Block) {
    const auto b = trans::ReadMenu1Block(
        Exchange(cmd::Menu1BlockRead(), {0xA0, 0x15, 0x02, 0x05, 0x03, 0x07, 0x02}));
    EXPECT_EQ(b.brightness, 3);
    EXPECT_EQ(b.chroma, 5);
    EXPECT_EQ(b.tint, 2);
    EXPECT_EQ(b.sharpness, 7);
}

// After A0 2A 02 come AGC 01, shutter 05, BLC level 03, W/B 01, the flag byte 2A, then 40, whose
// high nibble gives zoom level 4, and the phase 01 0C, which is 268.
TEST(Reply, Menu2Block) {
    const auto b = trans::ReadMenu2Block(Exchange(
        cmd::Menu2BlockRead(), {0xA0, 0x2A, 0x02, 0x01, 0x05, 0x03, 0x01, 0x2A, 0x40, 0x01, 0x0C}));
    EXPECT_EQ(b.agc, 1);
    EXPECT_EQ(b.shutter, 5);
    EXPECT_EQ(b.blc_level, 3);
    EXPECT_EQ(b.wb, 1);
    EXPECT_EQ(b.flags, 0x2A);
    EXPECT_EQ(b.zoom_level(), 4);
    EXPECT_EQ(b.phase, 268);
    // Flag byte 0x2A: iris ALC, mirror OFF, BLC ON, POSI, sync EXT, zoom OFF.
    EXPECT_EQ(b.iris(), 1);
    EXPECT_EQ(b.mirror(), 0);
    EXPECT_EQ(b.blc(), 1);
    EXPECT_EQ(b.posi_nega(), 0);
    EXPECT_EQ(b.sync(), 1);
    EXPECT_EQ(b.zoom(), 0);
    // Flags 0x15 are the complement of 0x2A within six bits, so mirror, posi/nega and zoom, all
    // off before, each read 1 here; zoom byte 80 gives level 8, and FF FF gives phase 0xFFFF.
    const auto all = trans::ReadMenu2Block(
        Exchange(cmd::Menu2BlockRead(), {0xA0, 0x2A, 0x02, 0, 0, 0, 0, 0x15, 0x80, 0xFF, 0xFF}));
    EXPECT_EQ(all.mirror() + all.posi_nega() + all.zoom(), 3);
    EXPECT_EQ(all.zoom_level(), 8);
    EXPECT_EQ(all.phase, 0xFFFF);
}

// Each read's value sits at its own position and width. 02 0C is 524 for both the phase maximum,
// after A0 3A 00 AB, and the area sample, after A0 35 05. W/B mode, PWM reference and EXT SYNC use
// take one byte, so the 99 after it is ignored. A write or a block read gives -1.
TEST(Reply, ReadValueTakesTheDataFromTheReadsPosition) {
    struct Case {
        const char* what;
        Command sent;
        Bytes reply;
        int value;
    };
    const Case cases[] = {
        // The phase maximum comes one position later than the area sample value.
        {"phase max", cmd::PhaseMaxRead(), {0xA0, 0x3A, 0x00, 0xAB, 0x02, 0x0C}, 524},
        {"area sample", cmd::AreaSampleRead(0x05), {0xA0, 0x35, 0x05, 0x02, 0x0C, 0x99}, 524},
        {"DSP register", cmd::DspRegisterRead(0x35), {0xA0, 0x0A, 0x35, 0x01, 0x2C, 0x99}, 0x012C},
        {"DSP EEPROM", cmd::DspEepromRead(0x12), {0xA0, 0x0C, 0x00, 0x12, 0xAB, 0xCD}, 0xABCD},
        {"MPU EEPROM", cmd::MpuEepromRead(0x12), {0xA0, 0x40, 0x00, 0x12, 0xFF, 0xFE}, 0xFFFE},
        {"RAM", cmd::RamRead(0xEE00), {0xA0, 0x0D, 0xEE, 0x00, 0x12, 0x34}, 0x1234},
        {"W/B mode", cmd::WbModeRead(), {0xA0, 0x23, 0x00, 0x07, 0x99}, 7},
        {"PWM reference", cmd::PwmRefRead(), {0xA0, 0x37, 0x01, 0x5A, 0x99}, 0x5A},
        {"EXT SYNC use", cmd::ExtSyncUseRead(), {0xA0, 0x3B, 0x01, 0x01, 0x99}, 1},
        {"a write carries no value", cmd::DspEepromWrite(0x12, 1), {0xA0, 0x0C, 0, 0, 1, 2}, -1},
        {"a block read is no single value", cmd::Menu1BlockRead(), {0xA0, 0x15, 0x02, 5}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(trans::ReadValue(Exchange(c.sent, c.reply)), c.value);
    }
}

// The reply must repeat group 3B and sub-address 01: sub-address 00 is refused, and so is a phase
// maximum reply even with 01 in the sub-address position.
TEST(Reply, ExtSyncUseReplyNeedsTheRepeatedSubAddress) {
    EXPECT_TRUE(trans::ExtSyncUseReply(Exchange(cmd::ExtSyncUseRead(), {0xA0, 0x3B, 0x01, 0x01})));
    EXPECT_FALSE(trans::ExtSyncUseReply(Exchange(cmd::ExtSyncUseRead(), {0xA0, 0x3B, 0x00, 0x01})));
    EXPECT_FALSE(trans::ExtSyncUseReply(Exchange(cmd::PhaseMaxRead(), {0xA0, 0x3A, 0x01, 0xAB})));
}

// After A0 36 0C come six words, high byte first: x, y and peek for the odd field, then the same
// for the even field; F0 60 gives 0xF060.
TEST(Reply, DefectRecordAndRamBytes) {
    const auto r = trans::ReadDefectRecord(
        Exchange(cmd::DefectRead(), {0xA0, 0x36, 0x0C, 0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00,
                                     0x40, 0x00, 0x50, 0xF0, 0x60}));
    EXPECT_EQ(r.x_odd, 0x0010);
    EXPECT_EQ(r.y_odd, 0x0020);
    EXPECT_EQ(r.peek_odd, 0x0030);
    EXPECT_EQ(r.x_even, 0x0040);
    EXPECT_EQ(r.y_even, 0x0050);
    EXPECT_EQ(r.peek_even, 0xF060);

    // The two bytes after the repeated RAM address EE 00 are the data bytes, in the order sent.
    const auto ram =
        trans::ReadRamBytes(Exchange(cmd::RamRead(0xEE00), {0xA0, 0x0D, 0xEE, 0x00, 0x5A, 0xA5}));
    EXPECT_EQ(ram[0], 0x5A);
    EXPECT_EQ(ram[1], 0xA5);
}

}  // namespace

// Every read the command set builds, with the number of bytes its reply repeats from R[1] on
// (the group byte and the sub-address bytes, the RAM read's count byte not among them), as the
// camera's command table gives them: a reply is the read's only when each of those bytes is
// the read's, whatever the data after them; a short frame is never a reply.
TEST(ReplyMatch, AReadTakesOnlyTheReplyThatRepeatsItsAddress) {
    struct Case {
        const char* what;
        Command read;
        int repeated;
    };
    // Each count is how many reply bytes after the status must repeat the read: 3 for an EEPROM or
    // RAM address and for the phase maximum's 00 AB, 2 where a group and one sub-address byte
    // identify the read.
    const Case cases[] = {
        {"DspRegisterRead", cmd::DspRegisterRead(0x35), 2},
        {"DspEepromRead", cmd::DspEepromRead(0x0011), 3},
        {"MpuEepromRead", cmd::MpuEepromRead(0x007F), 3},
        {"ExtSyncCellRead", cmd::ExtSyncCellRead(), 3},
        {"RamRead", cmd::RamRead(0xEE02), 3},
        {"Menu1BlockRead", cmd::Menu1BlockRead(), 2},
        {"WbModeRead", cmd::WbModeRead(), 2},
        {"Menu2BlockRead", cmd::Menu2BlockRead(), 2},
        {"PhaseMaxRead", cmd::PhaseMaxRead(), 3},
        {"AreaSampleRead", cmd::AreaSampleRead(0x2F), 2},
        {"DefectRead", cmd::DefectRead(), 2},
        {"PwmRefRead", cmd::PwmRefRead(), 2},
        {"ExtSyncUseRead", cmd::ExtSyncUseRead(), 2},
        // A read the command set does not know (typed on the Debug page): its group byte.
        {"unknown group", {{0x31, 0x77, 0x01, 0x02}, 4, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reply is status A0, then the read's own bytes at positions 1 to `repeated`, then 5A
        // filler up to 14; for DspEepromRead(0x0011) that is A0 0C 00 11 5A 5A ...
        Bytes echo = {0xA0};
        for (int k = 1; k <= 14; ++k)
            echo.push_back(k <= c.repeated ? c.read.bytes[static_cast<std::size_t>(k)] : 0x5A);
        EXPECT_TRUE(trans::Answers(Exchange(c.read, echo)));
        // Status and data are not the match's business.
        Bytes refused = echo;
        refused[0] = 0xE0;
        // Flipping the first byte past the repeated ones (for the DSP EEPROM read, position 4, 5A
        // to A5) and setting status E0 must still count as the reply.
        refused[static_cast<std::size_t>(c.repeated) + 1] ^= 0xFF;
        EXPECT_TRUE(trans::Answers(Exchange(c.read, refused)));
        for (int k = 1; k <= c.repeated; ++k) {
            SCOPED_TRACE("repeated byte " + std::to_string(k) + " wrong");
            Bytes other = echo;
            // Changing the low bit of any single repeated byte makes it a reply to something else,
            // and the explanation must say what is awaited.
            other[static_cast<std::size_t>(k)] ^= 0x01;
            std::string what;
            const camlink::LinkData d = Exchange(c.read, other);
            EXPECT_FALSE(trans::AnswersCommand(d.TxFrame, d.RxFrame, &what));
            EXPECT_NE(what.find(" is awaited"), std::string::npos) << what;
        }
        camlink::LinkData short_frame = Exchange(c.read, echo);
        // SOH and DC1 start a short frame, which is never a reply, even when every byte after the
        // start byte matches the read.
        short_frame.RxFrame[0] = camlink::SOH;
        EXPECT_FALSE(trans::Answers(short_frame));
        short_frame.RxFrame[0] = camlink::DC1;
        EXPECT_FALSE(trans::Answers(short_frame));
    }
}

// For writes and actions any STX frame answers: one repeating another group (0C 00 10 after a
// brightness write) or a lone E0 status alike; only a short frame is refused.
TEST(ReplyMatch, WritesAndActionsTakeAnyReplyFrameButNoShortFrame) {
    for (const Command& c : {cmd::DspEepromWrite(0x0011, 0x1234), cmd::Brightness(8),
                             cmd::AwcTrigger(), cmd::StoreSettings()}) {
        SCOPED_TRACE(camlink::BytesToHex(c.bytes.data(), 4));
        EXPECT_TRUE(trans::Answers(Exchange(c, {0xA0, 0x0C, 0x00, 0x10})));
        EXPECT_TRUE(trans::Answers(Exchange(c, {0xE0})));
        camlink::LinkData short_frame = Exchange(c, {0xA0});
        short_frame.RxFrame[0] = camlink::SOH;
        EXPECT_FALSE(trans::Answers(short_frame));
    }
}

// The explanation quotes the frame as the set would name it. Where only the address differs, the
// second address stands alone (0010 while 0011); a different command is named in full on both
// sides; an unknown group is given as the byte it repeats; a short frame is given as its bytes in
// hex.
TEST(ReplyMatch, WhatAFrameThatIsNotTheReplyIsCalled) {
    struct Case {
        Command sent;
        Bytes reply;
        std::uint8_t start;
        const char* what;
    };
    const Case cases[] = {
        {cmd::DspEepromRead(0x0011),
         {0xA0, 0x0C, 0x00, 0x10, 0xAB, 0xCD},
         camlink::STX,
         "a reply to read DSP EEPROM 0010 while 0011 is awaited"},
        {cmd::DspEepromRead(0x0020),
         {0xA0, 0x40, 0x00, 0x99},
         camlink::STX,
         "a reply to read MPU EEPROM 0099 while read DSP EEPROM 0020 is awaited"},
        {cmd::Menu1BlockRead(),
         {0xA0, 0x77, 0x01},
         camlink::STX,
         "a reply repeating 77 while read Menu1 block is awaited"},
        {cmd::DspEepromRead(0x0020),
         {0x12, 0x34},
         camlink::SOH,
         "a short frame 1234 while read DSP EEPROM 0020 is awaited"},
        {cmd::Brightness(3),
         {0x12, 0x34},
         camlink::DC1,
         "a short frame 1234 while write brightness is awaited"},
    };
    for (const Case& c : cases) {
        camlink::LinkData d = Exchange(c.sent, c.reply);
        // The start byte is set after Exchange, so SOH and DC1 cases reuse the same reply bytes as
        // a short frame.
        d.RxFrame[0] = c.start;
        std::string what;
        EXPECT_FALSE(trans::AnswersCommand(d.TxFrame, d.RxFrame, &what));
        EXPECT_EQ(what, c.what);
    }
}
