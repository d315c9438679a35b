// The one definition of every command payload the tool sends and of where each reply carries
// its data. Pages build commands here instead of writing bytes by hand, ask here which command
// a reply answers, and read the reply's data through the readers below.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/frame.h"

namespace camlink {
struct LinkData;
}

namespace trans {

// Byte 0 of a payload.
inline constexpr std::uint8_t kCodeRead = 0x31;
inline constexpr std::uint8_t kCodeWrite = 0x21;
inline constexpr std::uint8_t kCodeReset = 0xF1;

// Byte 1 of a payload: the function or memory addressed. Only the groups other modules
// need by name are listed; the builders below know all of them.
inline constexpr std::uint8_t kGroupDspRegister = 0x0A;
inline constexpr std::uint8_t kGroupDspEeprom = 0x0C;
inline constexpr std::uint8_t kGroupRam = 0x0D;
inline constexpr std::uint8_t kGroupAreaSample = 0x35;
inline constexpr std::uint8_t kGroupMpuEeprom = 0x40;

// A command payload: bytes 0..count-1 are meaningful, the rest go out as zeros. id_mask has
// bit k set for each payload byte k that tells this command apart from the others when a
// decoder looks at the held payload (code, group and fixed sub-address bytes).
struct Command {
    std::array<std::uint8_t, camlink::kPayloadSize> bytes{};
    int count = 0;
    std::uint16_t id_mask = 0;
};

// Push switch codes of group 32.
enum class PushSwitch : std::uint8_t { kRight = 0, kLeft = 1, kDown = 2, kUp = 3, kEnter = 4 };

namespace cmd {

// Byte-wide values (track bar positions, radio item indexes) are sent as their low byte;
// 16-bit values high byte first.

// DSP registers.
Command DspRegisterRead(std::uint8_t reg);                    // 31 0A rr
Command DspRegisterWrite(std::uint8_t reg, std::uint16_t v);  // 21 0A rr hh ll
Command HsPulseDelay(std::uint16_t timing_word);              // 21 0A 42 hh ll 01

// EEPROM cells; group is kGroupDspEeprom or kGroupMpuEeprom.
Command EepromRead(std::uint8_t group, std::uint16_t addr);                    // 31 gg hh ll
Command EepromWrite(std::uint8_t group, std::uint16_t addr, std::uint16_t v);  // 21 gg hh ll vh vl
Command DspEepromRead(std::uint16_t addr);
Command DspEepromWrite(std::uint16_t addr, std::uint16_t v);
Command MpuEepromRead(std::uint16_t addr);
Command MpuEepromWrite(std::uint16_t addr, std::uint16_t v);
// DSP EEPROM cell 0086, which holds the EXT SYNC bit. The camera's reply to these is told
// apart by byte 3 alone; byte 2 is not looked at.
Command ExtSyncCellRead();                  // 31 0C 00 86
Command ExtSyncCellWrite(std::uint16_t v);  // 21 0C 00 86 vh vl

// Camera RAM.
Command RamRead(std::uint16_t addr);                   // 31 0D hh ll 01
Command RamWrite(std::uint16_t addr, std::uint8_t v);  // 21 0D hh ll dd

// Menu1 settings.
Command Brightness(std::uint8_t p);  // 21 10 p
Command Chroma(std::uint8_t p);      // 21 11 p
Command Tint(std::uint8_t p);        // 21 12 p
Command Sharpness(std::uint8_t p);   // 21 13 p
Command Menu1BlockRead();            // 31 15 02
Command Menu1Preset();               // 21 15 01 00

// Menu2 settings.
Command Iris(std::uint8_t i);            // 21 20 i
Command Shutter(std::uint8_t p);         // 21 21 p
Command Agc(std::uint8_t i);             // 21 22 i
Command WbModeRead();                    // 31 23 00
Command WbMode(std::uint8_t i);          // 21 23 00 i
Command AwcTrigger();                    // 21 23 01
Command WbPreset(std::uint8_t v);        // 21 23 01 v
Command Mirror(std::uint8_t i);          // 21 24 i
Command BlcOnOff(std::uint8_t i);        // 21 25 00 i
Command BlcLevel(std::uint8_t p);        // 21 25 01 p
Command PosiNega(std::uint8_t i);        // 21 26 i
Command SyncIntExt(std::uint8_t i);      // 21 27 00 i
Command SyncPhase(std::uint16_t phase);  // 21 27 01 hh ll
Command ZoomOnOff(std::uint8_t i);       // 21 28 00 i
Command ZoomLevel(std::uint8_t p);       // 21 28 01 (p * 16, low byte)
Command Menu2BlockRead();                // 31 2A 02
Command Menu2Preset();                   // 21 2A 01 00
Command PhaseMaxRead();                  // 31 3A 00 AB
Command StoreSettings();                 // 21 39 00

// White-balance presets of the Adjust page.
Command AtwFixPreset();    // 21 30 00 01
Command Atw5600kPreset();  // 21 30 01

// Push switches.
Command PushSwitchPress(PushSwitch key);  // 21 32 nn

// Area samples 00..2F.
Command AreaSampleRead(std::uint8_t index);  // 31 35 ii

// CCD defect correction.
Command DefectRead();                                        // 31 36 0C
Command DefectCursorDisplay(std::uint8_t i);                 // 21 36 01 ii
Command DefectCursorMove(std::uint16_t x, std::uint16_t y);  // 21 36 01 02 Xh Xl Yh Yl
Command DefectSave();                                        // 21 36 02
Command DefectCancel();                                      // 21 36 03
Command DefectLens(std::uint8_t i);                          // 21 36 05 ii
Command DefectCorrection(std::uint8_t i);                    // 21 36 07 ii
Command KfFix(bool on);                                      // 21 36 10 vv
Command KfRev(bool on);                                      // 21 36 11 vv

// DC lens and shutter use.
Command PwmRefRead();                 // 31 37 01
Command PwmRefWrite(std::uint8_t v);  // 21 37 01 vv 01
Command ShutterUse(std::uint8_t i);   // 21 37 02 ii

// EXT SYNC use: reply R[3] 0 use, 1 no use.
Command ExtSyncUseRead();                 // 31 3B 01
Command ExtSyncUseWrite(std::uint8_t v);  // 21 3B 01 vv

// The camera completes a reset with ACK alone; no reply frame follows.
Command CameraReset();  // F1

}  // namespace cmd

// Writes payload bytes 0..count-1 of c into the frame and returns the count, for
// host.SrCommand(trans::Load(host.Link().TxFrame, cmd)). Bytes from the count on are left
// to the send routine, which zeroes them.
int Load(camlink::CommandFrame& tx, const Command& c);

// True when `payload` (15 bytes) is the command `prototype` stands for: every byte its id_mask
// names matches. Variable data of the prototype is never compared.
bool Matches(const std::uint8_t* payload, const Command& prototype);
// The same for the payload held in TxFrame.
bool Sent(const camlink::LinkData& d, const Command& prototype);

// What a command payload (15 bytes) asks of the camera, in a few words with the address it
// names ("read Menu1 block", "write DSP register 35", "reset"): the names of the builders
// above, for the line trace and the virtual camera's log. Empty for a payload that is none
// of them (a command typed on the Debug page).
std::string CommandName(const std::uint8_t* payload);
// The same without the address, so the commands of one kind go under one name ("read DSP
// EEPROM", "write DSP register"); empty as CommandName.
std::string CommandKind(const std::uint8_t* payload);
// The same with the value a write writes ("write DSP EEPROM 0012 = 1000", "write brightness =
// 80"), and in `count` the payload bytes the command uses; empty, count untouched, for a payload
// that is none of them.
std::string CommandWithValue(const std::uint8_t* payload, int* count);
// The held payload is a read (code 31) / a write or action (code 21).
bool SentRead(const camlink::LinkData& d);
bool SentWrite(const camlink::LinkData& d);
// The 16-bit address in payload bytes 2 and 3 of the held command (EEPROM cells, RAM).
std::uint16_t SentAddress(const camlink::LinkData& d);

// How many sub-address bytes a read of `group` names and its reply repeats after the group
// byte (the count byte of a RAM read is not among them); 0 for a group the command set does
// not know, whose reply is matched by its group byte alone.
int ReadSubAddressBytes(std::uint8_t group);

// Whether a good frame from the camera (start byte, payload, ETX) is the reply to `command`
// (a command frame as sent). A reply frame begins with STX; the reply to a read repeats the
// read's group and sub-address bytes; a write's or an action's reply is read for its status
// alone. When it is not the reply, `what` (unless null) says what it is instead, for the
// line trace: "a reply to read DSP EEPROM 0010 while 0011 is awaited". The link supervisor
// takes a reply only when this holds.
bool AnswersCommand(const camlink::CommandFrame& command, const camlink::ReceiveFrame& frame,
                    std::string* what);
// The same for the reply in RxFrame and the command held in TxFrame.
bool Answers(const camlink::LinkData& d);

// The reply's status byte says the camera carried the command out.
bool Done(const camlink::LinkData& d);
// What the operator is shown when it did not.
inline constexpr const char* kErrorText = " Error ";
inline constexpr const char* kErrorTitle = "ERR";

// R[pos] * 256 + R[pos + 1].
std::uint16_t ReplyWord(const camlink::LinkData& d, int pos);

// The single value a read reply carries, taken from where the group of the held read puts
// it: a word in R[3] R[4] (0A, 35) or R[4] R[5] (0C, 0D, 3A, 40), a byte in R[3] (23, 37,
// 3B). -1 when the held command is not such a read.
int ReadValue(const camlink::LinkData& d);

// The reply answers the EXT SYNC use read (which repeats its sub-address 01 in R[2]).
bool ExtSyncUseReply(const camlink::LinkData& d);

// Reply to 31 15 02: R[3..6].
struct Menu1Block {
    std::uint8_t chroma = 0;
    std::uint8_t brightness = 0;
    std::uint8_t sharpness = 0;
    std::uint8_t tint = 0;
};
Menu1Block ReadMenu1Block(const camlink::LinkData& d);

// Reply to 31 2A 02: R[3..10].
struct Menu2Block {
    std::uint8_t agc = 0;
    std::uint8_t shutter = 0;
    std::uint8_t blc_level = 0;
    std::uint8_t wb = 0;
    std::uint8_t flags = 0;
    std::uint8_t zoom_x16 = 0;  // zoom level in the upper four bits
    std::uint16_t phase = 0;

    int zoom_level() const { return zoom_x16 >> 4; }
    // Item indexes packed into the flag byte.
    int iris() const { return (flags >> 5) & 1; }
    int mirror() const { return (flags >> 4) & 1; }
    int blc() const { return (flags >> 3) & 1; }
    int posi_nega() const { return (flags >> 2) & 1; }
    int sync() const { return (flags >> 1) & 1; }
    int zoom() const { return flags & 1; }
};
Menu2Block ReadMenu2Block(const camlink::LinkData& d);

// Reply to 31 36 0C: six words in R[3..14], the Odd set then the Even set.
struct DefectRecord {
    std::uint16_t x_odd = 0;
    std::uint16_t y_odd = 0;
    std::uint16_t peek_odd = 0;
    std::uint16_t x_even = 0;
    std::uint16_t y_even = 0;
    std::uint16_t peek_even = 0;
};
DefectRecord ReadDefectRecord(const camlink::LinkData& d);

// Reply to 31 0D hh ll 01: the bytes at hhll and hhll+1, in R[4] and R[5].
std::array<std::uint8_t, 2> ReadRamBytes(const camlink::LinkData& d);

}  // namespace trans
