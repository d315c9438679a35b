// What the copies between camera and .dat file put on the line, without widgets: the two
// EEPROMs as the copies address them, the Camera->PC copy's step from one read to the next,
// the file it writes, and the block frame of a PC->Camera copy. The window's pages and the
// command-line front end both copy through these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datfile/dat_format.h"
#include "link/link_data.h"

namespace copies {

struct Eeprom {
    const char* name;              // as the terminal and the line trace name it
    std::uint8_t device;           // byte 1 of the reads and of the file's lines
    std::uint8_t block_start;      // start byte of the block frame
    std::uint8_t block_code_base;  // + 1, 2, 3 for the block types 7F, FF, 1FF
    int words_in_file;             // lines a Camera->PC copy writes
};
inline constexpr Eeprom kDspEeprom{"DSP EEPROM", 0x0C, 0x01, 0x70, 256};  // SOH
inline constexpr Eeprom kMpuEeprom{"MPU EEPROM", 0x40, 0x11, 0x80, 128};  // DC1

// A Camera->PC copy reads the addresses 0 .. kWordsRead - 1, of either EEPROM, into a table
// of kReadBackWords entries that starts all FFFF.
inline constexpr int kWordsRead = 256;
inline constexpr int kReadBackWords = 512;
using ReadBack = std::array<std::uint16_t, kReadBackWords>;

// The step after each confirmed reply of a Camera->PC copy: stores the word of the reply for
// the address of the read held in TxFrame and, when an address remains, puts the next one into
// the held read. True when that read is to be sent (with count 4); false after the last.
bool StoreAndStepRead(camlink::LinkData& d, ReadBack& table);

// The file a Camera->PC copy of `eeprom` writes from its table.
std::string ReadBackText(const Eeprom& eeprom, const ReadBack& table);

// The next line of a PC->Camera copy line by line, as the payload of the command held in
// `tx`: the line's digits fill payload bytes from byte 0, the bytes no digit reaches keep the
// held command's. 1 when a line was read, 0 at the end of the input or at an empty line.
int ReadLineIntoFrame(datfile::DatInput& input, std::string& line, camlink::CommandFrame& tx);

// The block types, by the item index of the "Type" group: the last word address names each.
struct BlockType {
    const char* name;  // "7F", "FF", "1FF"
    std::size_t words;
};
inline constexpr BlockType kBlockTypes[] = {{"7F", 128}, {"FF", 256}, {"1FF", 512}};
inline constexpr int kDefaultBlockType = 1;

// The block frame of a PC->Camera copy and how it leaves: the frame of the largest type goes
// in two writes, `first_write` bytes first; the others at once.
struct BlockWrite {
    std::vector<std::uint8_t> frame;
    std::size_t first_write;
};
BlockWrite BlockCopy(const Eeprom& eeprom, int type_index, const datfile::Image& image);

// How the line trace names each copy (its file follows) and what has become of it.
const char* CameraToPcCopy(const Eeprom& eeprom);  // "Camera->PC of the DSP EEPROM into"
const char* BlockCopyTo(const Eeprom& eeprom);  // "PC->Camera into the DSP EEPROM, one block, from"
inline constexpr char kLineByLineCopy[] = "PC->Camera into the DSP EEPROM, line by line, from";
inline constexpr char kCopyStarted[] = "started";
inline constexpr char kFileWritten[] = "file written";
inline constexpr char kBlockTaken[] = "block taken; the camera is reset";
inline constexpr char kEveryLineWritten[] = "every line written";
inline constexpr char kStoppedAtEmptyLine[] = "stopped at an empty line with lines after it";
// The operator stopped the copy (Escape in the window) after the command under way was answered.
inline constexpr char kStoppedByOperator[] = "stopped by the operator";
std::string FileNotWritten(const std::string& why);  // "file not written: <why>"
std::string CopyStopped(const std::string& why);     // "stopped: <why>"
// Why a copy ends when the camera refuses the command held in TxFrame, for the trace's copy line
// and the command line's message alike: "the camera refused read DSP EEPROM 0010 (status E0)".
std::string CameraRefused(const camlink::LinkData& d);
// The same for a block frame: "the camera refused the block (status E0)".
std::string BlockRefused(std::uint8_t status);

}  // namespace copies
