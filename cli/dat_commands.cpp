// The dat subcommands, on the copies' readers: the block copy's image loader, observed line by
// line, and the line-by-line copy's reader, run over the file as a copy would run it.
#include "cli/dat_commands.h"

#include <cstdio>
#include <set>

#include "datfile/dat_format.h"
#include "link/hex.h"

namespace cli {

namespace {

constexpr std::size_t kDigitsPerLine = 2 * datfile::kPayloadSize;

// The line as an editor shows it: a CR before the LF is no character of it.
std::string WithoutCr(const std::string& line) {
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

std::string Hex4(std::uint16_t v) {
    return camlink::WordToHex(v);
}

std::string DeviceText(int device) {
    return device < 0 ? "??" : camlink::ByteToHex(static_cast<std::uint8_t>(device));
}

int DeviceOf(const std::string& line) {
    return line.size() >= 4 ? camlink::HexPairToByte(&line[2]) : -1;
}

// Runs the block copy's loader over the bytes, telling `observe` of every line.
void Load(const std::string& bytes, const datfile::LoadObserver& observe) {
    datfile::DatInput in;
    in.bytes = bytes;
    in.open = true;
    std::string line;
    datfile::Image image{};
    datfile::DatLoadImage(in, line, image, observe);
}

// What the block copy does with one line, when it is not simply loaded.
std::string BlockCopySays(const datfile::LoadedLine& l) {
    using datfile::LoadResult;
    switch (l.result) {
        case LoadResult::kLoaded:
            return l.bad_data ? "the data is no hex pair: the block copy stores FF for it" : "";
        case LoadResult::kEndMark:
            return "0x1A: the block copy stops reading here";
        case LoadResult::kNotWrite:
            return "not a write command (does not begin 21): the block copy skips it";
        case LoadResult::kShort:
            return "short line (" + std::to_string(WithoutCr(*l.text).size()) +
                   " characters, 12 needed): the block copy skips it";
        case LoadResult::kBadAddress:
            return "the address is no hex: the block copy skips it";
        case LoadResult::kPastImage:
            return "address " + Hex4(l.address) +
                   " lies past the image (last 01FF): the block "
                   "copy skips it";
    }
    return {};
}

// What the line-by-line copy sends for a line whose digits are `digits`.
std::string LineCopySays(const std::string& line, std::size_t digits) {
    if (line.empty())
        return "empty line: the line-by-line copy ends here";
    if (line == "\r")
        return "CR only: the line-by-line copy sends the previous command again";
    if (digits == 0)
        return "no hex digit at its start: the line-by-line copy sends the previous command "
               "again";
    if (digits < kDigitsPerLine) {
        const std::string shown = WithoutCr(line);
        std::string what = "only " + std::to_string(digits) + " hex digits";
        if (digits < shown.size()) {
            const auto c = static_cast<unsigned char>(shown[digits]);
            char stop[8];
            std::snprintf(stop, sizeof stop, c >= 0x20 && c < 0x7F ? "'%c'" : "0x%02X", c);
            what = std::to_string(digits) + " hex digits before " + stop;
        }
        return what + ": the line-by-line copy keeps payload bytes " +
               std::to_string((digits + 1) / 2) + "-14 from the previous command" +
               (digits % 2 != 0 ? " and sends the last digit as its byte's high half" : "");
    }
    return {};
}

}  // namespace

DatWords LoadedWords(const std::string& bytes) {
    DatWords words;
    Load(bytes, [&](const datfile::LoadedLine& l) {
        if (l.result == datfile::LoadResult::kLoaded)
            words[{DeviceOf(*l.text), l.address}] = l.word;
    });
    return words;
}

std::string DatShowText(const std::string& bytes) {
    std::string out;
    for (const auto& [key, word] : LoadedWords(bytes))
        out += DeviceText(key.first) + " " + Hex4(key.second) + " " + Hex4(word) + "\n";
    return out;
}

std::vector<DatProblem> DatCheck(const std::string& bytes) {
    std::map<std::size_t, std::vector<std::string>> found;
    const auto add = [&](std::size_t line, const std::string& what) {
        if (!what.empty())
            found[line].push_back(what);
    };

    // The block copy.
    std::map<std::uint16_t, std::size_t> first_line_of;
    Load(bytes, [&](const datfile::LoadedLine& l) {
        if (l.result == datfile::LoadResult::kEndMark) {
            // The end-of-file mark as the last byte costs nothing.
            if (l.offset + 1 < bytes.size())
                add(l.number, BlockCopySays(l) + "; the " +
                                  std::to_string(bytes.size() - l.offset - 1) +
                                  " bytes after it are not loaded");
            return;
        }
        add(l.number, BlockCopySays(l));
        if (l.result != datfile::LoadResult::kLoaded)
            return;
        const auto [at, first] = first_line_of.emplace(l.address, l.number);
        if (!first)
            add(l.number, "address " + Hex4(l.address) + " was set on line " +
                              std::to_string(at->second) + " already: this word replaces it");
    });

    // The line-by-line copy, line for line as it reads them, past the line that would end it.
    datfile::DatInput in;
    in.bytes = bytes;
    in.open = true;
    std::string line;
    datfile::Payload payload{};
    for (std::size_t number = 1; !in.AtEnd(); ++number) {
        const std::size_t start = in.DatBytesRead;
        std::size_t digits = 0;
        datfile::DatReadLine(in, line, payload, &digits);
        // A trailing byte on its own is no line for either reader.
        if (line.empty() && start + 1 == bytes.size())
            break;
        add(number, LineCopySays(line, digits));
        if (line.find('\r') + 1 < line.size())
            add(number, "CR without LF inside the line: the readers end lines at LF only");
        if (in.DatBytesRead == bytes.size() && bytes.back() != '\n' && bytes.back() != '\r' &&
            !line.empty())
            add(number,
                "no LF at the end of the file: both copies drop the line's last "
                "character");
    }

    std::vector<DatProblem> problems;
    for (const auto& [number, whats] : found) {
        for (const std::string& what : whats)
            problems.push_back({number, what});
    }
    return problems;
}

std::vector<std::string> DatDiff(const std::string& a, const std::string& b) {
    const DatWords wa = LoadedWords(a);
    const DatWords wb = LoadedWords(b);
    std::set<std::pair<int, std::uint16_t>> keys;
    for (const auto& [key, word] : wa)
        keys.insert(key);
    for (const auto& [key, word] : wb)
        keys.insert(key);
    std::vector<std::string> out;
    for (const auto& key : keys) {
        const auto ia = wa.find(key);
        const auto ib = wb.find(key);
        const std::string va = ia == wa.end() ? "----" : Hex4(ia->second);
        const std::string vb = ib == wb.end() ? "----" : Hex4(ib->second);
        if (va != vb)
            out.push_back(DeviceText(key.first) + " " + Hex4(key.second) + " " + va + " " + vb);
    }
    return out;
}

}  // namespace cli
