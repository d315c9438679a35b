/*
 * Holds the shared parts of copies between a camera and a .dat file. A Camera->PC copy stores each
 * reply's word and moves the held read on to the next address. A PC->Camera copy takes its lines
 * into a command frame, or builds a block frame from the image. The texts name each copy and each
 * refusal the same way for the trace and for messages.
 */
#include "copies/eeprom_copy.h"

#include <algorithm>
#include <span>

#include "link/frame.h"
#include "link/hex.h"
#include "transactions/command_set.h"

namespace copies {

namespace {
// The split point, in bytes, for the block frame whose size equals the whole image.
constexpr std::size_t kFirstWriteOfLargest = 769;
}  // namespace

// For example, a reply to a read of 0x0010 stores its word at index 16, and the held read then
// names 0x0011 (payload byte 2 is 00, byte 3 is 11). The copy stops after address 255, so it
// covers 0 through 255.
bool StoreAndStepRead(camlink::LinkData& d, ReadBack& table) {
    const std::uint16_t address = trans::SentAddress(d);
    table[address % kReadBackWords] = trans::ReplyWord(d, 4);
    if (address >= kWordsRead - 1)
        return false;
    const std::uint16_t next = address + 1;
    camlink::Payload(d.TxFrame, 2) = static_cast<std::uint8_t>(next >> 8);
    camlink::Payload(d.TxFrame, 3) = static_cast<std::uint8_t>(next & 0xFF);
    return true;
}

std::string ReadBackText(const Eeprom& eeprom, const ReadBack& table) {
    return datfile::DatText(
        eeprom.device, std::span(table.data(), static_cast<std::size_t>(eeprom.words_in_file)));
}

// Copies the held payload out, lets DatReadLine overwrite only the bytes the line's digits reach,
// and copies the result back into the frame.
int ReadLineIntoFrame(datfile::DatInput& input, std::string& line, camlink::CommandFrame& tx) {
    datfile::Payload payload;
    for (std::size_t k = 0; k < payload.size(); ++k)
        payload[k] = camlink::Payload(tx, static_cast<int>(k));
    const int result = datfile::DatReadLine(input, line, payload);
    for (std::size_t k = 0; k < payload.size(); ++k)
        camlink::Payload(tx, static_cast<int>(k)) = payload[k];
    return result;
}

BlockWrite BlockCopy(const Eeprom& eeprom, int type_index, const datfile::Image& image) {
    // An out-of-range type index falls back to 7F or 1FF. For DSP with FF, item is 1, which gives
    // 512 bytes and a block code of 0x70 + 1 + 1 = 0x72.
    const int item = std::clamp(type_index, 0, 2);
    const std::size_t bytes = 2 * kBlockTypes[item].words;
    BlockWrite block;
    block.frame = camlink::BlockFrame(eeprom.block_start,
                                      static_cast<std::uint8_t>(eeprom.block_code_base + item + 1),
                                      image.data(), bytes);
    // When the size equals the whole image, the frame goes in two writes; any other size goes in
    // one write of the whole frame.
    block.first_write = bytes == datfile::kImageSize ? kFirstWriteOfLargest : block.frame.size();
    return block;
}

// Any device other than the MPU's is named as the DSP EEPROM.
const char* CameraToPcCopy(const Eeprom& eeprom) {
    return eeprom.device == kMpuEeprom.device ? "Camera->PC of the MPU EEPROM into"
                                              : "Camera->PC of the DSP EEPROM into";
}

const char* BlockCopyTo(const Eeprom& eeprom) {
    return eeprom.device == kMpuEeprom.device ? "PC->Camera into the MPU EEPROM, one block, from"
                                              : "PC->Camera into the DSP EEPROM, one block, from";
}

std::string FileNotWritten(const std::string& why) {
    return "file not written: " + why;
}

std::string CopyStopped(const std::string& why) {
    return "stopped: " + why;
}

std::string CameraRefused(const camlink::LinkData& d) {
    // When the command set finds no name for the held command's bytes, the message shows its four
    // bytes in hex instead. The status is reply byte 0.
    const std::string name = trans::CommandName(d.TxFrame.data() + 1);
    return "the camera refused " +
           (name.empty() ? "the command " + camlink::BytesToHex(d.TxFrame.data() + 1, 4) : name) +
           " (status " + camlink::ByteToHex(d.R(0)) + ")";
}

std::string BlockRefused(std::uint8_t status) {
    return "the camera refused the block (status " + camlink::ByteToHex(status) + ")";
}

}  // namespace copies
