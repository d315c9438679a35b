// The file of write, verify and station, told by the copies' own readers (see file_image.h).
#include "cli/file_image.h"

#include <cstdio>
#include <set>

#include "cli/options.h"
#include "cli/report.h"
#include "datfile/dat_io.h"
#include "link/hex.h"

namespace cli {

std::optional<copies::Eeprom> FileEeprom(const std::string& bytes) {
    std::set<int> devices;
    datfile::DatInput in;
    in.bytes = bytes;
    std::string line;
    datfile::Image image{};
    datfile::DatLoadImage(in, line, image, [&](const datfile::LoadedLine& l) {
        if (l.result == datfile::LoadResult::kLoaded)
            devices.insert(camlink::HexPairToByte(&(*l.text)[2]));
    });
    if (devices.size() != 1)
        return std::nullopt;
    if (*devices.begin() == copies::kMpuEeprom.device)
        return copies::kMpuEeprom;
    if (*devices.begin() == copies::kDspEeprom.device)
        return copies::kDspEeprom;
    return std::nullopt;
}

std::map<std::uint16_t, std::uint16_t> ImageWords(const std::string& bytes, datfile::Image& image) {
    std::map<std::uint16_t, std::uint16_t> words;
    datfile::DatInput in;
    in.bytes = bytes;
    std::string line;
    datfile::DatLoadImage(in, line, image, [&](const datfile::LoadedLine& l) {
        if (l.result == datfile::LoadResult::kLoaded)
            words[l.address] = l.word;
    });
    return words;
}

LineCopy DryLineCopy(const std::string& bytes) {
    datfile::DatInput in;
    in.bytes = bytes;
    in.open = true;
    std::string line;
    datfile::Payload payload{};
    LineCopy copy;
    while (datfile::DatReadLine(in, line, payload) == 1) {
        ++copy.lines;
        copy.writes += payload[0] == 0x21 && (payload[1] == copies::kDspEeprom.device ||
                                              payload[1] == copies::kMpuEeprom.device);
    }
    if (in.open && datfile::LinesFollow(in))
        copy.stops_at = datfile::LineNumber(in);
    return copy;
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
    const std::optional<copies::Eeprom> named = FileEeprom(file.bytes);
    if (o.eeprom.empty()) {
        file.eeprom = named.value_or(copies::kDspEeprom);
    } else {
        file.eeprom = o.eeprom == "mpu" ? copies::kMpuEeprom : copies::kDspEeprom;
        if (named && named->device != file.eeprom.device) {
            std::fprintf(
                stderr,
                "camadjust-cli: %s: warning: its lines name the %s; using the %s as asked\n",
                path.c_str(), named->name, file.eeprom.name);
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (o.block == copies::kBlockTypes[i].name)
            file.block_type = i;
    }
    file.image.fill(0);
    file.words = ImageWords(file.bytes, file.image);
    if (for_writing && o.lines) {
        const LineCopy copy = DryLineCopy(file.bytes);
        if (copy.stops_at != 0) {
            Error(path, "the copy would stop at the empty line " + std::to_string(copy.stops_at) +
                            " and leave the lines after it unsent; nothing sent");
            return false;
        }
        if (copy.writes == 0) {
            Error(path, "no line writes an EEPROM word (21 0C or 21 40); nothing sent");
            return false;
        }
        return true;
    }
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
    return true;
}

}  // namespace cli
