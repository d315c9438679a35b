// The .dat file that write, verify and station put into the camera, read once through the
// copies' own readers: which EEPROM its lines name, the block copy's image and words, and what
// a line-by-line copy of it would send.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "copies/eeprom_copy.h"
#include "datfile/dat_format.h"

namespace cli {

// What the file's loaded lines name as their device, when they all name one EEPROM.
std::optional<copies::Eeprom> FileEeprom(const std::string& bytes);

// The words the block copy takes from the file, by address (a later line wins), loaded into
// `image` as the copy loads them.
std::map<std::uint16_t, std::uint16_t> ImageWords(const std::string& bytes, datfile::Image& image);

// What a line-by-line copy of the file sends: the lines, those of them that write an EEPROM
// word, and the empty line it would stop at with lines after it (0: none).
struct LineCopy {
    int lines = 0;
    int writes = 0;
    std::size_t stops_at = 0;
};
LineCopy DryLineCopy(const std::string& bytes);

// The file as the camera commands hold it.
struct FileImage {
    std::string bytes;
    copies::Eeprom eeprom = copies::kDspEeprom;
    int block_type = copies::kDefaultBlockType;
    datfile::Image image{};
    std::map<std::uint16_t, std::uint16_t> words;
};

struct Options;
// Reads the file the options name (their first argument) for a write (`for_writing`) or a
// verify, with the EEPROM and block they ask for. False, the error said, when it cannot be
// read, or when the copy would set no word or stop short.
bool LoadFileImage(const Options& o, bool for_writing, FileImage& file);

}  // namespace cli
