// The .dat file that write, verify and station put into the camera, read once through the
// copies' own readers: which EEPROM its lines name, the block copy's image and words, and what
// a line-by-line copy of it would send.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

#include "copies/eeprom_copy.h"
#include "datfile/dat_format.h"

namespace cli {

// The file as the camera commands hold it.
struct FileImage {
    std::string bytes;
    copies::Eeprom eeprom = copies::kDspEeprom;
    int block_type = copies::kDefaultBlockType;
    datfile::Image image{};
    std::map<std::uint16_t, std::uint16_t> words;
    int lines = 0;  // the lines a line-by-line copy of it sends
};

// What write, verify and station say before any camera of a file that does not fit what they
// were asked, as README and the manual page give it; each <...> is filled in when said.
inline constexpr char kOtherEepromWarning[] =
    "warning: its lines name the <EEPROM>; using the <EEPROM> as asked";
inline constexpr char kWordsNotSetWarning[] =
    "warning: the block <first-last> writes 0000 into <count> words the file does not set "
    "(<addresses>)";
inline constexpr char kWordsPastBlockWarning[] =
    "warning: the file sets <count> words past the block <first-last>, which are not written "
    "(<addresses>)";
inline constexpr char kBothEepromsRefused[] =
    "its lines name both the DSP EEPROM (0C) and the MPU EEPROM (40): say which with --eeprom "
    "dsp or --eeprom mpu; nothing done";
inline constexpr const char* kFileWarnings[] = {kOtherEepromWarning, kWordsNotSetWarning,
                                                kWordsPastBlockWarning, kBothEepromsRefused};
// The text with its <...> parts replaced by `parts`, in order.
std::string Filled(const char* text, std::initializer_list<std::string> parts);

struct Options;
// Reads the file the options name (their first argument) for a write (`for_writing`) or a
// verify, with the EEPROM and block they ask for, and warns when the block and the file's
// words disagree. False, the error said, when it cannot be read, when the copy would set no
// word or stop short, or when its lines name both EEPROMs and no --eeprom says which.
bool LoadFileImage(const Options& o, bool for_writing, FileImage& file);

}  // namespace cli
