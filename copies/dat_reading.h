// A .dat file as the copies read it, in one walk: the block copy's image loader and the
// line-by-line copy's reader run over the file side by side, line for line. Whatever judges a
// file before a copy (camadjust-cli's write, verify and station, and its `dat check`) asks
// this walk, so it can never tell another story than the copies themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "copies/eeprom_copy.h"
#include "datfile/dat_format.h"

namespace copies {

// What the line-by-line copy does with a line.
enum class LineStep {
    kSends,       // sends the line's digits over the command it holds
    kEnds,        // nothing in the line: the copy ends here, as at the end of the file
    kNotReached,  // the copy ended at an earlier line
};

struct DatLineSeen {
    std::size_t number = 0;             // 1 for the first
    std::size_t offset = 0;             // of its first byte in the file
    const std::string* text = nullptr;  // as the readers take it, without its LF
    bool ends_with_lf = true;           // the file's last line may have none
    // The block copy's loader on this line; null once it has stopped at 0x1A.
    const datfile::LoadedLine* block = nullptr;
    LineStep line = LineStep::kSends;
    std::size_t digits = 0;    // kSends: the hex digits the payload took from the line
    bool lines_after = false;  // kEnds: lines with a character follow, which it leaves unsent
};
using DatLineObserver = std::function<void(const DatLineSeen&)>;

struct DatReading {
    // The block copy: the image it loads over an image of zeros, the words it sets by address
    // (a later line wins), and the device bytes its loaded lines name (-1: no hex pair).
    datfile::Image image{};
    std::map<std::uint16_t, std::uint16_t> words;
    std::set<int> devices;
    // The line-by-line copy, the command it holds starting as zeros: the lines it sends, those
    // that write an EEPROM word (21 0C or 21 40), and the empty line it stops at with lines
    // after it (0: none).
    int lines_sent = 0;
    int writes = 0;
    std::size_t stops_at = 0;

    // The EEPROM the loaded lines name, when they all name one of the two.
    std::optional<Eeprom> Named() const;
    // Some loaded lines name the DSP EEPROM and others the MPU EEPROM: one block holds both.
    bool NamesBoth() const;
};

// Reads the file's bytes as both copies read them, telling `observe` of every line in order.
DatReading ReadDatFile(const std::string& bytes, const DatLineObserver& observe = {});

}  // namespace copies
