// The dat subcommands, on the copies' readers: show and diff on the block copy's image loader,
// check on both copies' walk over the file, each line told as the copies take it and then
// forgotten, so a file of any length costs the same memory and a few lines of output.
#include "cli/dat_commands.h"

#include <cstdio>
#include <set>

#include "copies/dat_reading.h"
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

// A character as the terminal shows it: printable ones quoted, others in hex.
std::string Shown(char c) {
    const auto u = static_cast<unsigned char>(c);
    char text[8];
    std::snprintf(text, sizeof text, u >= 0x20 && u < 0x7F ? "'%c'" : "0x%02X", u);
    return text;
}

// "payload bytes 5-14", "payload byte 14".
std::string PayloadBytes(std::size_t from) {
    return from + 1 == datfile::kPayloadSize ? "payload byte " + std::to_string(from)
                                             : "payload bytes " + std::to_string(from) + "-" +
                                                   std::to_string(datfile::kPayloadSize - 1);
}

// What the line-by-line copy does with a line it sends, when it does not send the line as
// written: the digits it takes fill payload bytes from byte 0, the others keep the held
// command's.
std::string LineCopySends(const std::string& line, std::size_t digits) {
    if (line == "\r")
        return "CR only: the line-by-line copy sends the previous command again";
    if (digits == 0)
        return "no hex digit at its start: the line-by-line copy sends the previous command "
               "again";
    if (digits >= kDigitsPerLine)
        return {};
    const std::string shown = WithoutCr(line);
    std::string what = digits < shown.size()
                           ? std::to_string(digits) + " hex digits before " + Shown(shown[digits])
                           : "only " + std::to_string(digits) + " hex digits";
    what += ": the line-by-line copy ";
    if (digits % 2 == 0)
        return what + "keeps " + PayloadBytes(digits / 2) + " from the previous command";
    const std::size_t last = digits / 2;
    what += "sends the last digit as the high half of payload byte " + std::to_string(last) +
            " (its low half 0)";
    if (last + 1 < datfile::kPayloadSize)
        what += " and keeps " + PayloadBytes(last + 1) + " from the previous command";
    return what;
}

// What the block copy does with one line, when it is not simply loaded.
std::string BlockCopySays(const datfile::LoadedLine& l, std::size_t file_size) {
    using datfile::LoadResult;
    switch (l.result) {
        case LoadResult::kLoaded:
            return l.bad_data ? "the data is no hex pair: the block copy stores FF for it" : "";
        case LoadResult::kEndMark:
            return "0x1A: the block copy stops reading here; the " +
                   std::to_string(file_size - l.offset - 1) + " bytes after it are not loaded";
        case LoadResult::kNotWrite:
            // A line with nothing in it is no command to skip.
            if (WithoutCr(*l.text).empty())
                return {};
            return "not a write command (does not begin 21): the block copy skips it";
        case LoadResult::kShort:
            return "short line (" + std::to_string(WithoutCr(*l.text).size()) +
                   " characters, 12 needed): the block copy skips it";
        case LoadResult::kBadAddress:
            return "the address is no hex: the block copy skips it";
        case LoadResult::kPastImage:
            return "address " + Hex4(l.address) +
                   " lies past the image (last 01FF): the block copy skips it";
    }
    return {};
}

// Everything the copies do with one line that differs from sending or loading it as written,
// in one text ("" when nothing does). `first_line_of` keeps the line each address was first
// loaded from.
std::string LineSays(const copies::DatLineSeen& s, const std::string& bytes,
                     std::map<std::uint16_t, std::size_t>& first_line_of) {
    const std::string& text = *s.text;
    if (text.empty() && !s.ends_with_lf) {
        // The file's last byte, with no LF after it: no line for either copy. An end-of-file
        // mark there costs nothing.
        const char last = bytes[s.offset];
        return static_cast<std::uint8_t>(last) == datfile::kEndOfFile
                   ? ""
                   : "one byte (" + Shown(last) + ") after the last LF: the copies ignore it";
    }
    std::vector<std::string> says;
    if (s.line == copies::LineStep::kSends) {
        says.push_back(LineCopySends(text, s.digits));
    } else if (s.line == copies::LineStep::kEnds && s.lines_after) {
        says.push_back(
            "empty line: the line-by-line copy ends here and leaves the lines after it unsent");
    }
    const std::size_t cr = text.find('\r');
    if (cr != std::string::npos && cr + 1 < text.size())
        says.push_back(
            "CR without LF inside the line: the copies end lines at LF only and read "
            "on past it");
    if (s.block != nullptr) {
        says.push_back(BlockCopySays(*s.block, bytes.size()));
        if (s.block->result == datfile::LoadResult::kLoaded) {
            const auto [at, first] = first_line_of.emplace(s.block->address, s.number);
            if (!first)
                says.push_back("address " + Hex4(s.block->address) + " was set on line " +
                               std::to_string(at->second) + " already: this word replaces it");
        }
    }
    const bool line_reads_it = s.line == copies::LineStep::kSends;
    const bool block_reads_it =
        s.block != nullptr && s.block->result != datfile::LoadResult::kEndMark;
    if (!s.ends_with_lf && (line_reads_it || block_reads_it)) {
        says.push_back(std::string("no LF at the end of the file: ") +
                       (line_reads_it && block_reads_it ? "both copies drop"
                        : line_reads_it                 ? "the line-by-line copy drops"
                                                        : "the block copy drops") +
                       " the line's last character");
    }
    std::string joined;
    for (const std::string& what : says) {
        if (what.empty())
            continue;
        joined += (joined.empty() ? "" : "; ") + what;
    }
    return joined;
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

bool DatCheck(const std::string& bytes, const DatProblemSink& sink) {
    // A run of lines with the same problem is told once, when it ends; past the listed
    // problems, lines are only counted.
    DatProblem run;
    std::size_t listed = 0;
    std::size_t left_out = 0;
    const auto tell = [&](const DatProblem& p) {
        if (listed < kListedProblems) {
            ++listed;
            sink(p);
        } else {
            left_out += p.last - p.first + 1;
        }
    };
    std::map<std::uint16_t, std::size_t> first_line_of;
    const copies::DatReading reading =
        copies::ReadDatFile(bytes, [&](const copies::DatLineSeen& seen) {
            std::string what = LineSays(seen, bytes, first_line_of);
            if (!run.what.empty() && what == run.what && seen.number == run.last + 1) {
                run.last = seen.number;
                return;
            }
            if (!run.what.empty())
                tell(run);
            run = {seen.number, seen.number, std::move(what)};
        });
    if (!run.what.empty())
        tell(run);

    if (left_out != 0)
        sink({0, 0,
              std::to_string(left_out) + " more line" + (left_out == 1 ? "" : "s") +
                  " with problems, not listed"});

    // The file as a whole, always told.
    std::vector<std::string> whole;
    if (reading.words.empty()) {
        whole.push_back("sets no word: write, verify and station refuse it");
    } else if (reading.writes == 0) {
        whole.push_back(
            "no line writes an EEPROM word (21 0C or 21 40) as the line-by-line copy reads it: "
            "write --lines refuses it");
    }
    if (reading.NamesBoth())
        whole.push_back(
            "its lines name both the DSP EEPROM (0C) and the MPU EEPROM (40): write, verify and "
            "station refuse it unless --eeprom says which or --lines sends each line to its own");
    for (const std::string& what : whole)
        sink({0, 0, what});
    return listed != 0 || !whole.empty();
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
