// The camera's side of the command set. Each group is a small function; reads answer with the
// group and sub-address repeated and the data at fixed positions behind them.
#include "sim/command_set.h"

#include "link/control_bytes.h"

namespace sim {

namespace {

using camlink::kStatusDone;

// Sub-address bytes behind the group byte, repeated in every reply to the group.
int SubAddressLength(std::uint8_t group) {
    // Two-byte groups carry a 16-bit address in c[2..3], one-byte groups a sub-address in c[2],
    // and the rest nothing, so their value byte sits at c[2]. For a read of 0C at 0x0120 the reply
    // repeats 0C 01 20 and its data starts at r[4]; a read of 0A repeats 0A and its sub-address,
    // and its data starts at r[3].
    switch (group) {
        case 0x0C:
        case 0x0D:
        case 0x3A:
        case 0x40:
            return 2;
        case 0x0A:
        case 0x15:
        case 0x23:
        case 0x25:
        case 0x27:
        case 0x28:
        case 0x2A:
        case 0x30:
        case 0x35:
        case 0x36:
        case 0x37:
        case 0x39:
        case 0x3B:
            return 1;
        default:
            return 0;
    }
}

// Command and reply words travel high byte first: p[2] = 0x00 and p[3] = 0xAB give 0x00AB. Block
// images in StoreBlock put the low byte first.
std::uint16_t Word(const Payload& p, int at) {
    return static_cast<std::uint16_t>((p[at] << 8) | p[at + 1]);
}

void PutWord(Payload& p, int at, std::uint16_t v) {
    p[at] = static_cast<std::uint8_t>(v >> 8);
    p[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
}

// Starts every reply. It is zero-filled, holds the status at r[0], and copies r[1] up to r[1 +
// sub-address length] from the command. Bytes past those stay zero unless Read fills them, so a
// refusal carries no data.
Payload Echo(const Payload& command, std::uint8_t status) {
    Payload r{};
    r[0] = status;
    const int echoed = 1 + SubAddressLength(command[1]);
    for (int i = 1; i <= echoed; ++i)
        r[i] = command[i];
    return r;
}

// Reads: true when the command names something the camera can read.
bool Read(const Payload& c, CameraState& s, Payload& r) {
    const std::uint8_t sub = c[2];
    switch (c[1]) {
        case 0x0A:
            // The sub-address is the register index. An index past the last register is refused,
            // not wrapped.
            if (sub >= s.dsp_registers.size())
                return false;
            PutWord(r, 3, s.dsp_registers[sub]);
            return true;
        case 0x0C:
            PutWord(r, 4, s.dsp_eeprom[Word(c, 2)]);
            return true;
        case 0x0D: {
            // Two neighbouring bytes are read, and the cast makes the second address wrap, so a
            // read at FFFF returns the bytes at FFFF and 0000.
            const std::uint16_t at = Word(c, 2);
            r[4] = s.ram[at];
            r[5] = s.ram[static_cast<std::uint16_t>(at + 1)];
            return true;
        }
        case 0x15:
            if (sub != 0x02)
                return false;
            // The reply order is chroma, brightness, sharpness, tint, not the 10..13 write order;
            // Learn takes the same positions back.
            r[3] = s.menu1.chroma;
            r[4] = s.menu1.brightness;
            r[5] = s.menu1.sharpness;
            r[6] = s.menu1.tint;
            return true;
        case 0x23:
            if (sub != 0x00)
                return false;
            r[3] = s.menu2.wb_mode;
            return true;
        case 0x2A: {
            if (sub != 0x02)
                return false;
            const Menu2Settings& m = s.menu2;
            r[3] = m.agc;
            r[4] = m.shutter;
            r[5] = m.blc_level;
            r[6] = m.wb_mode;
            // One flag byte holds iris 20, mirror 10, blc 08, posi 04, sync 02 and zoom 01, so
            // iris and zoom on give 0x21. Learn decodes the same masks.
            r[7] = static_cast<std::uint8_t>((m.iris ? 0x20 : 0) | (m.mirror ? 0x10 : 0) |
                                             (m.blc ? 0x08 : 0) | (m.posi ? 0x04 : 0) |
                                             (m.sync ? 0x02 : 0) | (m.zoom ? 0x01 : 0));
            // The zoom level rides in the high nibble, where a 28/01 write takes it from, so level
            // 3 goes out as 0x30.
            r[8] = static_cast<std::uint8_t>(m.zoom_level << 4);
            PutWord(r, 9, m.phase);
            return true;
        }
        case 0x35:
            if (sub >= s.area_samples.size())
                return false;
            PutWord(r, 3, s.area_samples[sub]);
            return true;
        case 0x36:
            if (sub != 0x0C)
                return false;
            // Six words at r[3..14] fill the 15-byte payload exactly; the last one lands in r[13]
            // and r[14].
            for (int i = 0; i < 6; ++i)
                PutWord(r, 3 + 2 * i, s.defect_record[i]);
            return true;
        case 0x37:
            if (sub != 0x01)
                return false;
            r[3] = s.pwm_ref;
            return true;
        case 0x3A:
            if (Word(c, 2) != 0x00AB)
                return false;
            PutWord(r, 4, s.phase_max);
            return true;
        case 0x3B:
            if (sub != 0x01)
                return false;
            r[3] = s.ext_sync_no_use;
            return true;
        case 0x40: {
            const std::uint16_t at = Word(c, 2);
            // Unlike group 0C, an address past the MPU EEPROM is still answered, with kNoCell as
            // its data.
            PutWord(r, 4, at < s.mpu_eeprom.size() ? s.mpu_eeprom[at] : kNoCell);
            return true;
        }
        default:
            return false;
    }
}

// What Read put into a reply, back into the state.
void Learn(const Payload& c, const Payload& r, CameraState& s) {
    // Each case reads the positions Read fills and repeats Read's guards, so a reply this camera
    // could not have given leaves the state alone.
    const std::uint8_t sub = c[2];
    switch (c[1]) {
        case 0x0A:
            if (sub < s.dsp_registers.size())
                s.dsp_registers[sub] = Word(r, 3);
            break;
        case 0x0C:
            s.dsp_eeprom[Word(c, 2)] = Word(r, 4);
            break;
        case 0x0D:
            s.ram[Word(c, 2)] = r[4];
            s.ram[static_cast<std::uint16_t>(Word(c, 2) + 1)] = r[5];
            break;
        case 0x15:
            if (sub == 0x02)
                s.menu1 = {.brightness = r[4], .chroma = r[3], .tint = r[6], .sharpness = r[5]};
            break;
        case 0x23:
            if (sub == 0x00)
                s.menu2.wb_mode = r[3];
            break;
        case 0x2A:
            if (sub == 0x02) {
                Menu2Settings& m = s.menu2;
                m.agc = r[3];
                m.shutter = r[4];
                m.blc_level = r[5];
                m.wb_mode = r[6];
                m.iris = (r[7] & 0x20) != 0;
                m.mirror = (r[7] & 0x10) != 0;
                m.blc = (r[7] & 0x08) != 0;
                m.posi = (r[7] & 0x04) != 0;
                m.sync = (r[7] & 0x02) != 0;
                m.zoom = (r[7] & 0x01) != 0;
                m.zoom_level = static_cast<std::uint8_t>(r[8] >> 4);
                m.phase = Word(r, 9);
            }
            break;
        case 0x35:
            if (sub < s.area_samples.size())
                s.area_samples[sub] = Word(r, 3);
            break;
        case 0x36:
            if (sub == 0x0C) {
                for (int i = 0; i < 6; ++i)
                    s.defect_record[i] = Word(r, 3 + 2 * i);
            }
            break;
        case 0x37:
            if (sub == 0x01)
                s.pwm_ref = r[3];
            break;
        case 0x3A:
            if (Word(c, 2) == 0x00AB)
                s.phase_max = Word(r, 4);
            break;
        case 0x3B:
            if (sub == 0x01)
                s.ext_sync_no_use = r[3];
            break;
        case 0x40:
            // A kNoCell answer for an address past the MPU EEPROM is not kept.
            if (Word(c, 2) < s.mpu_eeprom.size())
                s.mpu_eeprom[Word(c, 2)] = Word(r, 4);
            break;
        default:
            break;
    }
}

// Group 36: the defect cursor and correction. Save makes the cursor position the Odd position
// of the record; cancel takes the cursor back to it.
bool DefectFunction(const Payload& c, CameraState& s) {
    DefectFunctions& f = s.defect;
    switch (c[2]) {
        case 0x01:
            // Argument 02 moves the cursor to the two words at c[4..7], so 00 10 00 20 puts it at
            // x 0x10, y 0x20. Arguments 00 and 01 set whether it is shown, and anything above 02
            // is refused.
            if (c[3] == 0x02) {
                f.cursor_x = Word(c, 4);
                f.cursor_y = Word(c, 6);
            } else if (c[3] <= 0x01) {
                f.cursor_shown = c[3];
            } else {
                return false;
            }
            return true;
        case 0x02:
            // A save overwrites only the first two record words; the other four keep their values.
            s.defect_record[0] = f.cursor_x;
            s.defect_record[1] = f.cursor_y;
            ++f.saves;
            return true;
        case 0x03:
            // Cancel returns the cursor to the last saved position, or to whatever the record held
            // before any save.
            f.cursor_x = s.defect_record[0];
            f.cursor_y = s.defect_record[1];
            ++f.cancels;
            return true;
        case 0x05:
            f.lens = c[3];
            return true;
        case 0x07:
            f.correction = c[3];
            return true;
        case 0x10:
            f.kf_fix = c[3];
            return true;
        case 0x11:
            f.kf_rev = c[3];
            return true;
        default:
            return false;
    }
}

// Writes and actions: true when the camera knows the command and has carried it out.
bool Write(const Payload& c, CameraState& s) {
    // Groups with no sub-address (10-13, 20-22, 24, 26, 32) take sub as the value itself, so 21 10
    // 80 sets brightness to 0x80.
    const std::uint8_t sub = c[2];
    Menu1Settings& m1 = s.menu1;
    Menu2Settings& m2 = s.menu2;
    switch (c[1]) {
        case 0x0A:
            if (sub >= s.dsp_registers.size())
                return false;
            s.dsp_registers[sub] = Word(c, 3);
            return true;
        case 0x0C:
            s.dsp_eeprom[Word(c, 2)] = Word(c, 4);
            return true;
        case 0x0D:
            // A write below kRamWindowStart is refused, though reads there are answered. A write
            // stores one byte, c[4], where a read returns two.
            if (Word(c, 2) < kRamWindowStart)
                return false;  // not RAM
            s.ram[Word(c, 2)] = c[4];
            return true;
        case 0x10:
            m1.brightness = sub;
            return true;
        case 0x11:
            m1.chroma = sub;
            return true;
        case 0x12:
            m1.tint = sub;
            return true;
        case 0x13:
            m1.sharpness = sub;
            return true;
        case 0x15:
            if (sub != 0x01)
                return false;
            // Both preset groups replace the whole menu with its stored preset and count the
            // restore.
            m1 = s.menu1_preset;
            ++s.menu1_presets_restored;
            return true;
        case 0x20:
            m2.iris = sub;
            return true;
        case 0x21:
            m2.shutter = sub;
            return true;
        case 0x22:
            m2.agc = sub;
            return true;
        case 0x23:
            if (sub == 0x00) {
                m2.wb_mode = c[3];
            } else if (sub == 0x01) {
                // The AWC trigger and the W/B preset 0 are the same bytes on the line.
                s.wb_preset = c[3];
                ++s.awc_triggers;
            } else {
                return false;
            }
            return true;
        case 0x24:
            m2.mirror = sub;
            return true;
        case 0x25:
            if (sub == 0x00) {
                m2.blc = c[3];
            } else if (sub == 0x01) {
                m2.blc_level = c[3];
            } else {
                return false;
            }
            return true;
        case 0x26:
            m2.posi = sub;
            return true;
        case 0x27:
            if (sub == 0x00) {
                m2.sync = c[3];
            } else if (sub == 0x01) {
                // The phase comes as a big-endian word at c[3..4], and Read's 2A/02 returns it at
                // r[9..10].
                m2.phase = Word(c, 3);
            } else {
                return false;
            }
            return true;
        case 0x28:
            if (sub == 0x00) {
                m2.zoom = c[3];
            } else if (sub == 0x01) {
                m2.zoom_level = static_cast<std::uint8_t>(c[3] >> 4);
            } else {
                return false;
            }
            return true;
        case 0x2A:
            if (sub != 0x01)
                return false;
            m2 = s.menu2_preset;
            ++s.menu2_presets_restored;
            return true;
        case 0x30:
            if (sub == 0x00) {
                // ATW presets are only counted; no setting changes.
                ++s.atw_fix_presets;
            } else if (sub == 0x01) {
                ++s.atw_5600k_presets;
            } else {
                return false;
            }
            return true;
        case 0x32:
            // Each press is kept in arrival order, with c[2] as its value.
            s.push_switches.push_back(sub);
            return true;
        case 0x36:
            return DefectFunction(c, s);
        case 0x37:
            if (sub == 0x01) {
                s.pwm_ref = c[3];
            } else if (sub == 0x02) {
                s.shutter_use = c[3];
            } else {
                return false;
            }
            return true;
        case 0x39:
            if (sub != 0x00)
                return false;
            // A store is only counted; nothing is copied into either EEPROM.
            ++s.stores;
            return true;
        case 0x3B:
            if (sub != 0x01)
                return false;
            s.ext_sync_no_use = c[3];
            return true;
        case 0x40:
            // An address past the MPU EEPROM is answered as done but stores nothing.
            if (Word(c, 2) < s.mpu_eeprom.size())
                s.mpu_eeprom[Word(c, 2)] = Word(c, 4);
            return true;
        default:
            return false;
    }
}

}  // namespace

Payload Execute(const Payload& command, CameraState& state) {
    // The reply starts as a done echo: Read adds data to it, while Write leaves it bare. Any other
    // code, the reset among them, and any command that Read or Write turns down, gets the echo
    // with status E0 instead.
    Payload reply = Echo(command, kStatusDone);
    bool done = false;
    if (command[0] == kReadCode) {
        done = Read(command, state, reply);
    } else if (command[0] == kWriteCode) {
        done = Write(command, state);
    }
    return done ? reply : Refusal(command, kStatusUnknownCommand);
}

void LearnFromReply(const Payload& command, const Payload& reply, CameraState& state) {
    // The status test keeps a recorded refusal, whose data bytes are zero, from being taken as
    // data.
    if (command[0] == kReadCode && reply[0] == kStatusDone)
        Learn(command, reply, state);
}

Payload Refusal(const Payload& command, std::uint8_t status) {
    return Echo(command, status);
}

Payload ReplyForAnotherAddress(const Payload& command, const Payload& reply) {
    Payload other = reply;
    // For a one-byte group, last is 2. A read of 0A sub 05 answered 0A 05 12 34 becomes 0A 85 ED
    // CB, and the zero bytes after the data become FF; the status and group bytes are kept.
    const int last = 1 + SubAddressLength(command[1]);
    other[static_cast<std::size_t>(last)] ^= 0x80;
    for (std::size_t k = static_cast<std::size_t>(last) + 1; k < other.size(); ++k)
        other[k] = static_cast<std::uint8_t>(~other[k]);
    return other;
}

Payload StoreBlock(const Block& block, CameraState& state) {
    // SOH selects the DSP EEPROM, and any other start byte (DC1) selects the MPU one.
    std::vector<std::uint16_t>& eeprom =
        block.start == camlink::SOH ? state.dsp_eeprom : state.mpu_eeprom;
    // Bytes 34 12 give the word 0x1234. Copying stops at the shorter of the image's byte pairs and
    // the EEPROM, so an odd last byte is ignored and words past the image keep their values.
    for (std::size_t a = 0; 2 * a + 1 < block.image.size() && a < eeprom.size(); ++a) {
        eeprom[a] = static_cast<std::uint16_t>(block.image[2 * a] | (block.image[2 * a + 1] << 8));
    }
    // The reply carries the done status and the block code, and every other byte is zero.
    Payload reply{};
    reply[0] = kStatusDone;
    reply[1] = block.code;
    return reply;
}

}  // namespace sim
