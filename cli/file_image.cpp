// The file of write, verify and station, told by the copies' own readers (see file_image.h).
#include "cli/file_image.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "cli/options.h"
#include "cli/report.h"
#include "copies/dat_reading.h"
#include "datfile/dat_io.h"
#include "link/hex.h"

namespace cli {

namespace {

// Addresses as runs, "0005, 0010-001F": the first few, then how many more.
std::string Addresses(const std::vector<std::uint16_t>& addresses) {
    // Writes at most four runs of consecutive addresses, and runs form only when the addresses
    // come in ascending order, as both lists built below do: 0005 and 0010 to 001F give "0005,
    // 0010-001F".
    constexpr int kRunsShown = 4;
    std::string text;
    int runs = 0;
    for (std::size_t i = 0; i < addresses.size();) {
        std::size_t end = i + 1;
        // The uint16 values are promoted to int, so FFFF plus one is 10000 and never joins 0000
        // into a run.
        while (end < addresses.size() && addresses[end] == addresses[end - 1] + 1)
            ++end;
        // Checked before the run is written, so the count covers this run's addresses and every
        // later one: six lone addresses show four, then " and 2 more".
        if (runs == kRunsShown) {
            text += " and " + std::to_string(addresses.size() - i) + " more";
            break;
        }
        text += (runs == 0 ? "" : ", ") + camlink::WordToHex(addresses[i]);
        if (end - i > 1)
            text += "-" + camlink::WordToHex(addresses[end - 1]);
        ++runs;
        i = end;
    }
    return text;
}

void Warn(const std::string& path, const std::string& what) {
    std::fprintf(stderr, "camadjust-cli: %s: %s\n", path.c_str(), what.c_str());
}

// A block writes every word of its range from the image: what the file does not set goes in
// as 0000, and what the file sets past it is left out.
void WarnOfBlockAndFile(const std::string& path, const FileImage& file) {
    // The range starts at 0000 and its size comes from the block type: with 256 words it reads
    // 0000-00FF.
    const std::size_t words = copies::kBlockTypes[file.block_type].words;
    const std::string block = "0000-" + camlink::WordToHex(static_cast<std::uint16_t>(words - 1));
    std::vector<std::uint16_t> unset;
    std::vector<std::uint16_t> past;
    // Both lists come out ascending, the first from this loop and the second from the map's key
    // order.
    for (std::size_t a = 0; a < words; ++a) {
        if (file.words.count(static_cast<std::uint16_t>(a)) == 0)
            unset.push_back(static_cast<std::uint16_t>(a));
    }
    for (const auto& [address, word] : file.words) {
        if (address >= words)
            past.push_back(address);
    }
    // The parts follow each warning's own placeholder order, which differs between the two texts.
    if (!unset.empty())
        Warn(path,
             Filled(kWordsNotSetWarning, {block, std::to_string(unset.size()), Addresses(unset)}));
    if (!past.empty())
        Warn(path,
             Filled(kWordsPastBlockWarning, {std::to_string(past.size()), block, Addresses(past)}));
}

}  // namespace

// Each '<' met while parts remain is dropped with everything up to its '>' and replaced by the
// next part. Once the parts run out, later '<...>' are copied as written: with {"a"}, "the <X>;
// the <Y>" gives "the a; the <Y>".
std::string Filled(const char* text, std::initializer_list<std::string> parts) {
    std::string out;
    auto part = parts.begin();
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '<' && part != parts.end()) {
            while (*c != '\0' && *c != '>')
                ++c;
            out += *part++;
            // A '<' with no closing '>' takes the rest of the text, and breaking here keeps the
            // loop's increment from stepping past the terminator.
            if (*c == '\0')
                break;
        } else {
            out += *c;
        }
    }
    return out;
}

bool LoadFileImage(const Options& o, bool for_writing, FileImage& file) {
    const std::string& path = o.args[0];
    datfile::DatInput in;
    std::string why;
    if (!datfile::OpenDatInput(path, in, &why)) {
        Error({}, why);
        return false;
    }
    file.bytes = std::move(in.bytes);
    const copies::DatReading reading = copies::ReadDatFile(file.bytes);
    file.image = reading.image;
    file.words = reading.words;
    file.lines = reading.lines_sent;
    // Only the first three block types are compared. When --block is empty or names none of them,
    // block_type keeps the value the caller's FileImage already holds.
    for (int i = 0; i < 3; ++i) {
        if (o.block == copies::kBlockTypes[i].name)
            file.block_type = i;
    }
    const std::optional<copies::Eeprom> named = reading.Named();
    if (o.eeprom.empty()) {
        // A line-by-line copy sends each line to the EEPROM it names; a block, or the words
        // read back, are of one EEPROM.
        if (reading.NamesBoth() && !(for_writing && o.lines)) {
            Error(path, kBothEepromsRefused);
            return false;
        }
        file.eeprom = named.value_or(copies::kDspEeprom);
    } else {
        file.eeprom = o.eeprom == "mpu" ? copies::kMpuEeprom : copies::kDspEeprom;
        // Names both EEPROMs when the lines name both, or the one named when it differs from the
        // chosen EEPROM; an empty name means no warning.
        const std::string lines_name =
            reading.NamesBoth()
                ? std::string(copies::kDspEeprom.name) + " and the " + copies::kMpuEeprom.name
            : named && named->device != file.eeprom.device ? std::string(named->name)
                                                           : std::string();
        if (!lines_name.empty())
            Warn(path, Filled(kOtherEepromWarning, {lines_name, file.eeprom.name}));
    }
    // A line-by-line write returns here, so the block's word checks and warnings below never apply
    // to it.
    if (for_writing && o.lines) {
        if (reading.stops_at != 0) {
            Error(path, "the copy would stop at the empty line " +
                            std::to_string(reading.stops_at) +
                            " and leave the lines after it unsent; nothing sent");
            return false;
        }
        if (reading.writes == 0) {
            Error(path, "no line writes an EEPROM word (21 0C or 21 40); nothing sent");
            return false;
        }
        return true;
    }

    // A verify looks at all 512 words. The map's first key is its lowest address, so the block
    // holds a word exactly when that key is below its size: a 128-word block with words only from
    // 0080 up is refused.
    const std::size_t block_words = for_writing ? copies::kBlockTypes[file.block_type].words : 512;
    const bool sets_a_word = !file.words.empty() && file.words.begin()->first < block_words;
    if (!sets_a_word) {
        Error(path, for_writing
                        ? std::string("sets no word of the ") + file.eeprom.name +
                              "'s block 0000-" +
                              camlink::WordToHex(static_cast<std::uint16_t>(block_words - 1)) +
                              "; nothing sent"
                        : "sets no word; nothing to verify");
        return false;
    }
    if (for_writing)
        WarnOfBlockAndFile(path, file);
    return true;
}

}  // namespace cli
