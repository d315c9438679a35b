#include "copies/dat_reading.h"

#include "link/hex.h"

namespace copies {

std::optional<Eeprom> DatReading::Named() const {
    if (devices.size() != 1)
        return std::nullopt;
    if (*devices.begin() == kMpuEeprom.device)
        return kMpuEeprom;
    if (*devices.begin() == kDspEeprom.device)
        return kDspEeprom;
    return std::nullopt;
}

bool DatReading::NamesBoth() const {
    return devices.count(kDspEeprom.device) != 0 && devices.count(kMpuEeprom.device) != 0;
}

DatReading ReadDatFile(const std::string& bytes, const DatLineObserver& observe) {
    DatReading reading;

    // The line-by-line copy, a line at a time, in step with the loader: both end a line at LF
    // and leave out the file's last byte unless it is LF, so their lines are the same lines.
    datfile::DatInput lines;
    lines.bytes = bytes;
    lines.open = true;
    std::string line;
    datfile::Payload held{};
    datfile::Payload unsent{};
    std::size_t number = 0;
    bool ended = false;
    const auto next_line = [&](DatLineSeen& seen) {
        seen.number = ++number;
        seen.offset = lines.DatBytesRead;
        seen.text = &line;
        if (ended) {
            seen.line = LineStep::kNotReached;
            datfile::DatReadLine(lines, line, unsent);
        } else if (datfile::DatReadLine(lines, line, held, &seen.digits) == 1) {
            ++reading.lines_sent;
            reading.writes +=
                held[0] == 0x21 && (held[1] == kDspEeprom.device || held[1] == kMpuEeprom.device);
        } else {
            seen.line = LineStep::kEnds;
            ended = true;
            seen.lines_after = datfile::LinesFollow(lines);
            if (seen.lines_after)
                reading.stops_at = number;
        }
        seen.ends_with_lf = bytes[lines.DatBytesRead - 1] == '\n';
        if (observe)
            observe(seen);
    };

    datfile::DatInput block;
    block.bytes = bytes;
    block.open = true;
    std::string block_line;
    datfile::DatLoadImage(block, block_line, reading.image, [&](const datfile::LoadedLine& l) {
        if (l.result == datfile::LoadResult::kLoaded) {
            reading.words[l.address] = l.word;
            reading.devices.insert(camlink::HexPairToByte(&(*l.text)[2]));
        }
        DatLineSeen seen;
        seen.block = &l;
        next_line(seen);
    });
    // Past an end mark 0x1A the line-by-line copy reads on alone.
    while (!lines.AtEnd()) {
        DatLineSeen seen;
        next_line(seen);
    }
    return reading;
}

}  // namespace copies
