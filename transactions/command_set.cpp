// Payload layouts of the camera's commands and the positions of the data in its replies.
#include "transactions/command_set.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "link/hex.h"
#include "link/link_data.h"

namespace trans {

namespace {

// Builds the camera's command payloads as Command values and reads the link traffic back in words
// and numbers. Each builder fills the code byte, the payload bytes and a count, and sets id_mask
// so that bit k marks payload byte k as one that tells the command apart. Matches compares a
// payload with a prototype on those marked bytes only, and Named scans the CommandNames table in
// order with it for CommandName, CommandKind, CommandWithValue and the mismatch texts of
// AnswersCommand. AnswersCommand uses ReadSubAddressBytes to check that a reply repeats what a
// read asked for. The remaining helpers take values from replies at fixed positions.
constexpr std::uint16_t Leading(int n) {
    return static_cast<std::uint16_t>((1U << n) - 1U);
}
constexpr std::uint8_t Hi(std::uint16_t v) {
    return static_cast<std::uint8_t>(v >> 8);
}
constexpr std::uint8_t Lo(std::uint16_t v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}

// The code goes to bytes[0] and each rest byte follows it, so count ends as one plus the number of
// rest bytes: a code with three rest bytes gives count 4.
Command Make(std::uint8_t code, std::initializer_list<std::uint8_t> rest, std::uint16_t id_mask) {
    Command c;
    c.bytes[0] = code;
    c.count = 1;
    for (std::uint8_t b : rest)
        c.bytes[static_cast<std::size_t>(c.count++)] = b;
    c.id_mask = id_mask;
    return c;
}

// id_bytes leading bytes (code, group, fixed sub-address) tell the command apart.
Command Read(std::initializer_list<std::uint8_t> rest, int id_bytes) {
    // Leading(id_bytes) sets the low id_bytes bits, for example Leading(3) = 0b111, so bytes 0, 1
    // and 2 are compared.
    return Make(kCodeRead, rest, Leading(id_bytes));
}
Command Write(std::initializer_list<std::uint8_t> rest, int id_bytes) {
    return Make(kCodeWrite, rest, Leading(id_bytes));
}

// Bytes 0, 1 and 3: the replies these answer are told apart without their byte 2.
constexpr std::uint16_t kCodeGroupAndByte3 = 0b1011;

}  // namespace

namespace cmd {

Command DspRegisterRead(std::uint8_t reg) {
    return Read({kGroupDspRegister, reg}, 2);
}
Command DspRegisterWrite(std::uint8_t reg, std::uint16_t v) {
    return Write({kGroupDspRegister, reg, Hi(v), Lo(v)}, 2);
}
Command HsPulseDelay(std::uint16_t w) {
    // Three identifying bytes take in the fixed 0x42, so this prototype matches only this
    // register, while DspRegisterWrite compares just code and group and would match this payload
    // too; that is why this entry stands first in the name table.
    return Write({kGroupDspRegister, 0x42, Hi(w), Lo(w), 0x01}, 3);
}

Command EepromRead(std::uint8_t group, std::uint16_t addr) {
    return Read({group, Hi(addr), Lo(addr)}, 2);
}
Command EepromWrite(std::uint8_t group, std::uint16_t addr, std::uint16_t v) {
    return Write({group, Hi(addr), Lo(addr), Hi(v), Lo(v)}, 2);
}
Command DspEepromRead(std::uint16_t addr) {
    return EepromRead(kGroupDspEeprom, addr);
}
Command DspEepromWrite(std::uint16_t addr, std::uint16_t v) {
    return EepromWrite(kGroupDspEeprom, addr, v);
}
Command MpuEepromRead(std::uint16_t addr) {
    return EepromRead(kGroupMpuEeprom, addr);
}
Command MpuEepromWrite(std::uint16_t addr, std::uint16_t v) {
    return EepromWrite(kGroupMpuEeprom, addr, v);
}
Command ExtSyncCellRead() {
    // With mask 0b1011 the address high byte 0x00 at position 2 is left out of the comparison, and
    // the low byte 0x86 at position 3 is kept.
    Command c = DspEepromRead(0x0086);
    c.id_mask = kCodeGroupAndByte3;
    return c;
}
Command ExtSyncCellWrite(std::uint16_t v) {
    Command c = DspEepromWrite(0x0086, v);
    c.id_mask = kCodeGroupAndByte3;
    return c;
}

Command RamRead(std::uint16_t addr) {
    // The trailing 0x01 is the count byte that ReadSubAddressBytes does not count among the
    // repeated bytes.
    return Read({kGroupRam, Hi(addr), Lo(addr), 0x01}, 2);
}
Command RamWrite(std::uint16_t addr, std::uint8_t v) {
    return Write({kGroupRam, Hi(addr), Lo(addr), v}, 2);
}

Command Brightness(std::uint8_t p) {
    return Write({0x10, p}, 2);
}
Command Chroma(std::uint8_t p) {
    return Write({0x11, p}, 2);
}
Command Tint(std::uint8_t p) {
    return Write({0x12, p}, 2);
}
Command Sharpness(std::uint8_t p) {
    return Write({0x13, p}, 2);
}
Command Menu1BlockRead() {
    return Read({0x15, 0x02}, 3);
}
Command Menu1Preset() {
    return Write({0x15, 0x01, 0x00}, 3);
}

Command Iris(std::uint8_t i) {
    return Write({0x20, i}, 2);
}
Command Shutter(std::uint8_t p) {
    return Write({0x21, p}, 2);
}
Command Agc(std::uint8_t i) {
    return Write({0x22, i}, 2);
}
Command WbModeRead() {
    return Read({0x23, 0x00}, 3);
}
Command WbMode(std::uint8_t i) {
    return Write({0x23, 0x00, i}, 3);
}
Command AwcTrigger() {
    return Write({0x23, 0x01}, 3);
}
Command WbPreset(std::uint8_t v) {
    return Write({0x23, 0x01, v}, 3);
}
Command Mirror(std::uint8_t i) {
    return Write({0x24, i}, 2);
}
Command BlcOnOff(std::uint8_t i) {
    return Write({0x25, 0x00, i}, 3);
}
Command BlcLevel(std::uint8_t p) {
    return Write({0x25, 0x01, p}, 3);
}
Command PosiNega(std::uint8_t i) {
    return Write({0x26, i}, 2);
}
Command SyncIntExt(std::uint8_t i) {
    return Write({0x27, 0x00, i}, 3);
}
Command SyncPhase(std::uint16_t phase) {
    return Write({0x27, 0x01, Hi(phase), Lo(phase)}, 3);
}
Command ZoomOnOff(std::uint8_t i) {
    return Write({0x28, 0x00, i}, 3);
}
Command ZoomLevel(std::uint8_t p) {
    // The level goes to the high nibble: p = 3 gives 0x30, and bits above the fourth of p are lost
    // in the cast to one byte.
    return Write({0x28, 0x01, static_cast<std::uint8_t>(p << 4)}, 3);
}
Command Menu2BlockRead() {
    return Read({0x2A, 0x02}, 3);
}
Command Menu2Preset() {
    return Write({0x2A, 0x01, 0x00}, 3);
}
Command PhaseMaxRead() {
    // As with the sync cell, the mask keeps code, group and the 0xAB at position 3 and skips the
    // 0x00 at position 2.
    Command c = Read({0x3A, 0x00, 0xAB}, 2);
    c.id_mask = kCodeGroupAndByte3;
    return c;
}
Command StoreSettings() {
    return Write({0x39, 0x00}, 3);
}

Command AtwFixPreset() {
    return Write({0x30, 0x00, 0x01}, 3);
}
Command Atw5600kPreset() {
    return Write({0x30, 0x01}, 3);
}

// Only code and group identify it, so the PushSwitch::kRight prototype in the name table matches a
// press of any key, and the key is printed from byte 2.
Command PushSwitchPress(PushSwitch key) {
    return Write({0x32, static_cast<std::uint8_t>(key)}, 2);
}

Command AreaSampleRead(std::uint8_t index) {
    return Read({kGroupAreaSample, index}, 2);
}

Command DefectRead() {
    return Read({0x36, 0x0C}, 3);
}
Command DefectCursorDisplay(std::uint8_t i) {
    return Write({0x36, 0x01, i}, 3);
}
Command DefectCursorMove(std::uint16_t x, std::uint16_t y) {
    // Four identifying bytes include the 0x02 at position 3, which sets it apart from
    // DefectCursorDisplay; that prototype compares only three bytes and would also match this
    // payload, so this entry comes first in the table.
    return Write({0x36, 0x01, 0x02, Hi(x), Lo(x), Hi(y), Lo(y)}, 4);
}
Command DefectSave() {
    return Write({0x36, 0x02}, 3);
}
Command DefectCancel() {
    return Write({0x36, 0x03}, 3);
}
Command DefectLens(std::uint8_t i) {
    return Write({0x36, 0x05, i}, 3);
}
Command DefectCorrection(std::uint8_t i) {
    return Write({0x36, 0x07, i}, 3);
}
Command KfFix(bool on) {
    return Write({0x36, 0x10, static_cast<std::uint8_t>(on ? 1 : 0)}, 3);
}
Command KfRev(bool on) {
    return Write({0x36, 0x11, static_cast<std::uint8_t>(on ? 1 : 0)}, 3);
}

Command PwmRefRead() {
    return Read({0x37, 0x01}, 3);
}
Command PwmRefWrite(std::uint8_t v) {
    return Write({0x37, 0x01, v, 0x01}, 3);
}
Command ShutterUse(std::uint8_t i) {
    return Write({0x37, 0x02, i}, 3);
}

Command ExtSyncUseRead() {
    // Only code and group identify this read; ExtSyncUseReply checks the 0x01 in the reply
    // separately.
    return Read({0x3B, 0x01}, 2);
}
Command ExtSyncUseWrite(std::uint8_t v) {
    return Write({0x3B, 0x01, v}, 3);
}

Command CameraReset() {
    // A payload of the code byte alone, compared on that byte only.
    return Make(kCodeReset, {}, Leading(1));
}

}  // namespace cmd

// A group not listed gives 0, so AnswersCommand then compares only the group byte of the reply.
int ReadSubAddressBytes(std::uint8_t group) {
    // The reads above, by group: the bytes after the group byte that name what is read.
    switch (group) {
        case kGroupDspRegister:  // 31 0A rr
        case 0x15:               // 31 15 02
        case 0x23:               // 31 23 00
        case 0x2A:               // 31 2A 02
        case kGroupAreaSample:   // 31 35 ii
        case 0x36:               // 31 36 0C
        case 0x37:               // 31 37 01
        case 0x3B:               // 31 3B 01
            return 1;
        case kGroupDspEeprom:  // 31 0C hh ll
        case kGroupRam:        // 31 0D hh ll 01: the count byte is not repeated
        case 0x3A:             // 31 3A 00 AB
        case kGroupMpuEeprom:  // 31 40 hh ll
            return 2;
        default:
            return 0;
    }
}

// Only the first count payload bytes are written; bytes after them keep whatever tx already held.
// The count is returned to the caller.
int Load(camlink::CommandFrame& tx, const Command& c) {
    for (int k = 0; k < c.count; ++k)
        camlink::Payload(tx, k) = c.bytes[static_cast<std::size_t>(k)];
    return c.count;
}

// Bit k of id_mask selects payload byte k; with mask 0b1011 bytes 0, 1 and 3 must agree. A
// prototype whose mask is 0 matches nothing, even though no byte differs.
bool Matches(const std::uint8_t* payload, const Command& prototype) {
    for (std::size_t k = 0; k < camlink::kPayloadSize; ++k) {
        if ((prototype.id_mask >> k & 1U) && payload[k] != prototype.bytes[k])
            return false;
    }
    return prototype.id_mask != 0;
}

bool Sent(const camlink::LinkData& d, const Command& prototype) {
    // The payload starts one byte into TxFrame, after the frame's first byte.
    return Matches(d.TxFrame.data() + 1, prototype);
}

namespace {

// A command's name and, for a write, the value it writes; {k} stands for payload byte k in
// hexadecimal. Where two prototypes match the same payload the more particular one comes first.
struct NamedCommand {
    Command prototype;
    const char* name;
    // Left null for commands that carry no value, so CommandWithValue adds nothing after the name.
    const char* value = nullptr;
};

const std::vector<NamedCommand>& CommandNames() {
    using namespace cmd;
    // Built once on first use. Named takes the first entry that matches, so a wider prototype
    // placed before a narrower one would hide it.
    static const std::vector<NamedCommand> kNames = {
        {HsPulseDelay(0), "write DSP register 42 (HS pulse delay)", "{3}{4}"},
        {DspRegisterRead(0), "read DSP register {2}"},
        {DspRegisterWrite(0, 0), "write DSP register {2}", "{3}{4}"},
        {DspEepromRead(0), "read DSP EEPROM {2}{3}"},
        {DspEepromWrite(0, 0), "write DSP EEPROM {2}{3}", "{4}{5}"},
        {MpuEepromRead(0), "read MPU EEPROM {2}{3}"},
        {MpuEepromWrite(0, 0), "write MPU EEPROM {2}{3}", "{4}{5}"},
        {RamRead(0), "read RAM {2}{3}"},
        {RamWrite(0, 0), "write RAM {2}{3}", "{4}"},
        {Brightness(0), "write brightness", "{2}"},
        {Chroma(0), "write chroma", "{2}"},
        {Tint(0), "write tint", "{2}"},
        {Sharpness(0), "write sharpness", "{2}"},
        {Menu1BlockRead(), "read Menu1 block"},
        {Menu1Preset(), "restore Menu1 presets"},
        {Iris(0), "write iris", "{2}"},
        {Shutter(0), "write shutter", "{2}"},
        {Agc(0), "write AGC", "{2}"},
        {WbModeRead(), "read white balance mode"},
        {WbMode(0), "write white balance mode", "{3}"},
        // The AWC trigger and the W/B preset 0 are the same bytes.
        {WbPreset(0), "write W/B preset (AWC trigger)", "{3}"},
        {Mirror(0), "write mirror", "{2}"},
        {BlcOnOff(0), "write BLC on/off", "{3}"},
        {BlcLevel(0), "write BLC level", "{3}"},
        {PosiNega(0), "write posi/nega", "{2}"},
        {SyncIntExt(0), "write sync INT/EXT", "{3}"},
        {SyncPhase(0), "write sync phase", "{3}{4}"},
        {ZoomOnOff(0), "write zoom on/off", "{3}"},
        {ZoomLevel(0), "write zoom level", "{3}"},
        {Menu2BlockRead(), "read Menu2 block"},
        {Menu2Preset(), "restore Menu2 presets"},
        {PhaseMaxRead(), "read sync phase maximum"},
        {StoreSettings(), "store settings"},
        {AtwFixPreset(), "ATW FIX preset"},
        {Atw5600kPreset(), "ATW 5600K preset"},
        {PushSwitchPress(PushSwitch::kRight), "press push switch {2}"},
        {AreaSampleRead(0), "read area sample {2}"},
        {DefectRead(), "read CCD defect record"},
        {DefectCursorMove(0, 0), "move defect cursor", "X {4}{5}, Y {6}{7}"},
        {DefectCursorDisplay(0), "show or hide defect cursor", "{3}"},
        {DefectSave(), "save defect position"},
        {DefectCancel(), "cancel defect position"},
        {DefectLens(0), "write defect lens", "{3}"},
        {DefectCorrection(0), "write defect correction", "{3}"},
        {KfFix(false), "write KF_FIX", "{3}"},
        {KfRev(false), "write KF_REV", "{3}"},
        {PwmRefRead(), "read PWM reference"},
        {PwmRefWrite(0), "write PWM reference", "{3}"},
        {ShutterUse(0), "write shutter use", "{3}"},
        {ExtSyncUseRead(), "read EXT SYNC use"},
        {ExtSyncUseWrite(0), "write EXT SYNC use", "{3}"},
        {CameraReset(), "reset"},
    };
    return kNames;
}

}  // namespace

namespace {

// A placeholder is a brace, one character and a closing brace; the character minus '0' is the
// payload index, so only single digits 0 to 9 work. Any other text, including an unclosed brace,
// is copied as it stands.
std::string Expand(const char* pattern, const std::uint8_t* payload) {
    std::string text;
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (p[0] == '{' && p[1] != '\0' && p[2] == '}') {
            text += camlink::ByteToHex(payload[p[1] - '0']);
            // Together with the loop's own increment this steps past all three characters of the
            // placeholder.
            p += 2;
        } else {
            text += *p;
        }
    }
    return text;
}

// A linear scan in table order; nullptr when no prototype matches.
const NamedCommand* Named(const std::uint8_t* payload) {
    for (const NamedCommand& c : CommandNames()) {
        if (Matches(payload, c.prototype))
            return &c;
    }
    return nullptr;
}

}  // namespace

std::string CommandName(const std::uint8_t* payload) {
    const NamedCommand* c = Named(payload);
    // An unknown payload gives an empty string, not a hexadecimal fallback.
    return c != nullptr ? Expand(c->name, payload) : std::string();
}

std::string CommandKind(const std::uint8_t* payload) {
    const NamedCommand* c = Named(payload);
    if (c == nullptr)
        return {};
    // The address stands at the end of every name that has one.
    const std::string name = c->name;
    // "read DSP EEPROM {2}{3}" gives "read DSP EEPROM"; a name with no placeholder, such as the HS
    // pulse delay write, comes back whole.
    const std::size_t at = name.find(" {");
    return at == std::string::npos ? name : name.substr(0, at);
}

// count is set only when the payload is known and left untouched otherwise. A known write gives
// its expanded name, " = ", and the value bytes in hexadecimal.
std::string CommandWithValue(const std::uint8_t* payload, int* count) {
    const NamedCommand* c = Named(payload);
    if (c == nullptr)
        return {};
    *count = c->prototype.count;
    std::string text = Expand(c->name, payload);
    if (c->value != nullptr)
        text += " = " + Expand(c->value, payload);
    return text;
}

namespace {

// The name of the read whose reply `reply` (15 payload bytes) would be, from the group and
// sub-address bytes it repeats.
std::string ReplyName(const std::uint8_t* reply) {
    std::array<std::uint8_t, camlink::kPayloadSize> read{};
    read[0] = kCodeRead;
    // Reply byte 1 is the group the reply repeats; the read is rebuilt from that group and its
    // sub-address bytes so it can be named like a sent command.
    const int repeated = 1 + ReadSubAddressBytes(reply[1]);
    for (int k = 1; k <= repeated; ++k)
        read[static_cast<std::size_t>(k)] = reply[k];
    const std::string name = CommandName(read.data());
    // A reply whose rebuilt read has no name is shown by the bytes it repeats.
    return name.empty() ? "repeating " + camlink::BytesToHex(reply + 1, repeated) : "to " + name;
}

// The command awaited, in words; where it differs from `other` only in its last word (the
// address), that word alone: "0011" after "read DSP EEPROM 0010".
std::string AwaitedName(const std::uint8_t* command, const std::string& other) {
    std::string name = CommandName(command);
    if (name.empty())
        return "the command " + camlink::BytesToHex(command, 4);
    const std::size_t last = name.rfind(' ');
    // The prefix carries "to " because the other text usually comes from ReplyName. When the name
    // has no space, last + 1 is 0 and the prefix is just "to ", but the last != npos test then
    // keeps the full name.
    const std::string prefix = "to " + name.substr(0, last + 1);
    if (last != std::string::npos && other.size() > prefix.size() &&
        other.compare(0, prefix.size(), prefix) == 0 &&
        other.find(' ', prefix.size()) == std::string::npos)
        return name.substr(last + 1);
    return name;
}

}  // namespace

// A full STX frame answers any command that is not a read. A read is answered only when the reply
// repeats its group and sub-address bytes. Any other frame is refused. `what` may be null, and it
// is written only on a refusal.
bool AnswersCommand(const camlink::CommandFrame& command, const camlink::ReceiveFrame& frame,
                    std::string* what) {
    const std::uint8_t* sent = command.data() + 1;
    const std::uint8_t* reply = frame.data() + 1;
    if (frame[0] == camlink::STX) {
        if (sent[0] != kCodeRead)
            return true;
        // The group byte and the sub-address bytes, repeated.
        const int repeated = 1 + ReadSubAddressBytes(sent[1]);
        if (std::equal(sent + 1, sent + 1 + repeated, reply + 1))
            return true;
        if (what != nullptr) {
            const std::string name = ReplyName(reply);
            *what = "a reply " + name + " while " + AwaitedName(sent, name) + " is awaited";
        }
        return false;
    }
    if (what != nullptr)
        *what = "a short frame " + camlink::BytesToHex(reply, 2) + " while " +
                AwaitedName(sent, {}) + " is awaited";
    return false;
}

bool Answers(const camlink::LinkData& d) {
    return AnswersCommand(d.TxFrame, d.RxFrame, nullptr);
}

bool SentRead(const camlink::LinkData& d) {
    return d.T(0) == kCodeRead;
}
bool SentWrite(const camlink::LinkData& d) {
    return d.T(0) == kCodeWrite;
}

std::uint16_t SentAddress(const camlink::LinkData& d) {
    // The high byte comes first, in the order Hi and Lo put an address into the EEPROM and RAM
    // commands.
    return static_cast<std::uint16_t>(d.T(2) << 8 | d.T(3));
}

bool Done(const camlink::LinkData& d) {
    return d.R(0) == camlink::kStatusDone;
}

std::uint16_t ReplyWord(const camlink::LinkData& d, int pos) {
    // The high byte is at pos: bytes 0x12 then 0x34 give 0x1234.
    return static_cast<std::uint16_t>(d.R(pos) << 8 | d.R(pos + 1));
}

// Writes and groups not listed give -1, which no value read here can equal, since each is at most
// 0xFFFF. Groups with two address bytes hold their word one position later, at 4.
int ReadValue(const camlink::LinkData& d) {
    if (!SentRead(d))
        return -1;
    switch (d.T(1)) {
        case kGroupDspRegister:
        case kGroupAreaSample:
            return ReplyWord(d, 3);
        case kGroupDspEeprom:
        case kGroupRam:
        case 0x3A:  // phase maximum: one address byte more than the reads above
        case kGroupMpuEeprom:
            return ReplyWord(d, 4);
        case 0x23:
        case 0x37:
        case 0x3B:
            return d.R(3);
        default:
            return -1;
    }
}

bool ExtSyncUseReply(const camlink::LinkData& d) {
    // The prototype does not compare the sub-address, so the 0x01 at reply position 2 is checked
    // here.
    return Sent(d, cmd::ExtSyncUseRead()) && d.R(2) == 0x01 && Answers(d);
}

Menu1Block ReadMenu1Block(const camlink::LinkData& d) {
    return Menu1Block{d.R(3), d.R(4), d.R(5), d.R(6)};
}

Menu2Block ReadMenu2Block(const camlink::LinkData& d) {
    // The six bytes at positions 3 to 8 come first, then the word at positions 9 and 10.
    return Menu2Block{d.R(3), d.R(4), d.R(5), d.R(6), d.R(7), d.R(8), ReplyWord(d, 9)};
}

DefectRecord ReadDefectRecord(const camlink::LinkData& d) {
    // Six words follow one another from position 3, two bytes each, up to position 14.
    return DefectRecord{ReplyWord(d, 3), ReplyWord(d, 5),  ReplyWord(d, 7),
                        ReplyWord(d, 9), ReplyWord(d, 11), ReplyWord(d, 13)};
}

// The two bytes at positions 4 and 5, one position after where a DSP register word would begin.
std::array<std::uint8_t, 2> ReadRamBytes(const camlink::LinkData& d) {
    return {d.R(4), d.R(5)};
}

}  // namespace trans
