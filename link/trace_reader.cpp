/*
 * Parses a line trace back into records, one per line, undoing the decoder's layout.
 * ParseTraceLine sorts a line into a header ("# …"), a virtual camera's own line, or a timed line
 * whose word is a direction, a known event topic or any other lowercase event word; direction
 * lines also have their hex bytes and description split apart. TraceReader::Next reads lines in
 * order, skips blank ones, strips a trailing carriage return and stops for good at the first
 * error, recording it with its line number; a last line without its line end counts as truncated.
 * ReadTrace and ReadTraceFile gather every record up to that point, along with the error and the
 * truncation.
 */
#include "link/trace_reader.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <utility>

#include "link/hex.h"

namespace camlink {

namespace {

// The fixed pieces of a header, found in this order: "# <who> line trace[ of <port>], begun
// <start>; times in ms since then", optionally followed by the continuation part.
constexpr std::string_view kHeaderStart = "# ";
constexpr std::string_view kTitle = " line trace";
constexpr std::string_view kOf = " of ";
constexpr std::string_view kBegun = ", begun ";
constexpr std::string_view kTimes = "; times in ms since then";
constexpr std::string_view kFrom = "; this file from ";
// Closes the continuation's time and leads into the name of the file with the earlier lines.
constexpr std::string_view kOn = " ms) on; the lines before are in ";
// The virtual camera's own lines among its --verbose lines on standard error.
constexpr std::string_view kCamsim = "camsim: ";
// How much of a line an error shows.
constexpr std::size_t kShown = 40;

// The fixed direction and event words; any other lowercase word after the time becomes
// kOtherEvent.
constexpr std::array<std::pair<std::string_view, TraceRecordKind>, 6> kColumns{{
    {"to camera", TraceRecordKind::kToCamera},
    {"from camera", TraceRecordKind::kFromCamera},
    {"port", TraceRecordKind::kPort},
    {"link", TraceRecordKind::kLink},
    {"copy", TraceRecordKind::kCopy},
    {"trace", TraceRecordKind::kTrace},
}};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// The beginning of `line` for an error, as a terminal may show it.
std::string Shown(std::string_view line) {
    // A 60-character line shows its first 40 characters and an ellipsis inside the quotes.
    return "\"" + PrintableText(line.substr(0, kShown)) + (line.size() > kShown ? "…\"" : "\"");
}

// "123.456" (digits, a point, digits) at the start of `s`, moved past. False when none.
bool TakeTime(std::string_view& s, double& ms) {
    // Only plain digits count, with no sign or exponent, and each side of the point needs a digit:
    // "1052.318 to" gives 1052 + 318/1000 and leaves " to", while "1052" or ".5" are refused with
    // `s` unmoved.
    std::size_t i = 0;
    double whole = 0;
    while (i < s.size() && IsDigit(s[i]))
        whole = whole * 10 + (s[i++] - '0');
    if (i == 0 || i >= s.size() || s[i] != '.')
        return false;
    ++i;
    double fraction = 0, scale = 1;
    const std::size_t digits = i;
    while (i < s.size() && IsDigit(s[i])) {
        fraction = fraction * 10 + (s[i++] - '0');
        scale *= 10;
    }
    if (i == digits)
        return false;
    ms = whole + fraction / scale;
    s.remove_prefix(i);
    return true;
}

std::size_t SpacesAt(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && s[n] == ' ')
        ++n;
    return n;
}

std::string ParseHeader(std::string_view line, TraceHeader& header) {
    std::string_view s = line.substr(kHeaderStart.size());
    const std::size_t title = s.find(kTitle);
    const std::size_t begun = s.find(kBegun);
    const std::size_t times = s.find(kTimes);
    // All three pieces must be there, in order, with something before "line trace" to name the
    // program.
    if (title == std::string_view::npos || begun == std::string_view::npos ||
        times == std::string_view::npos || title == 0 || begun < title + kTitle.size() ||
        times < begun + kBegun.size())
        return "a line beginning with \"#\" that is not a trace's header";
    const std::string_view who = s.substr(0, title);
    // The last space splits program from version; with none, the whole is the program and the
    // version stays empty.
    const std::size_t space = who.rfind(' ');
    header.program = std::string(space == std::string_view::npos ? who : who.substr(0, space));
    header.version = space == std::string_view::npos ? "" : std::string(who.substr(space + 1));
    const std::string_view between = s.substr(title + kTitle.size(), begun - title - kTitle.size());
    // Between "line trace" and ", begun" comes either nothing, giving an empty port, or " of " and
    // the port.
    if (!between.empty() && !StartsWith(between, kOf))
        return "a trace's header with " + Shown(between) + " after \"line trace\"";
    header.port = std::string(between.substr(std::min(between.size(), kOf.size())));
    header.start = std::string(s.substr(begun + kBegun.size(), times - begun - kBegun.size()));
    std::string_view rest = s.substr(times + kTimes.size());
    // A trace that continues no earlier file ends here.
    if (rest.empty())
        return {};
    // "; this file from 2026-…Z (1234.567 ms) on; the lines before are in line.log.1"
    const std::size_t open = rest.find(" (");
    const std::size_t on = rest.find(kOn);
    if (!StartsWith(rest, kFrom) || open == std::string_view::npos ||
        on == std::string_view::npos || on < open)
        return "a trace's header with " + Shown(rest) + " after its times";
    std::string_view at = rest.substr(open + 2, on - open - 2);
    // The time in parentheses must be one whole TakeTime number with nothing after it.
    if (!TakeTime(at, header.continued_ms) || !at.empty())
        return "a trace's header whose continuation has no time in ms";
    header.continued = true;
    header.previous_file = std::string(rest.substr(on + kOn.size()));
    if (header.previous_file.empty())
        return "a trace's header that continues no file";
    return {};
}

// "02 31 15 … 48 43 | what they are"
std::string ParseBytes(std::string_view s, TraceRecord& record) {
    // Two hex digits per byte, one space apart, until " |"; a line with no byte at all fails as
    // byte 1.
    for (std::size_t n = 1;; ++n) {
        const int b = s.size() < 2 ? -1 : HexPairToByte(s.data());
        if (b < 0)
            return "byte " + std::to_string(n) + " is not two hexadecimal digits";
        record.bytes.push_back(static_cast<std::uint8_t>(b));
        s.remove_prefix(2);
        if (StartsWith(s, " |")) {
            s.remove_prefix(2);
            break;
        }
        if (s.empty() || s[0] != ' ')
            return "no \" | \" after the bytes";
        s.remove_prefix(1);
    }
    // After " |" comes the end or a space; the description starts after that one space, so any
    // further leading spaces stay in it.
    if (!s.empty() && s[0] != ' ')
        return "no \" | \" after the bytes";
    record.text = std::string(s.substr(std::min<std::size_t>(s.size(), 1)));
    return {};
}

}  // namespace

std::string ParseTraceLine(std::string_view line, std::size_t number, TraceRecord& record) {
    // Reset first, so nothing from an earlier line lingers in the record, even on error.
    record = TraceRecord{};
    record.line = number;
    if (StartsWith(line, kHeaderStart)) {
        record.kind = TraceRecordKind::kHeader;
        record.text = std::string(line);
        const std::string error = ParseHeader(line, record.header);
        return error.empty() ? error : error + ": " + Shown(line);
    }
    if (StartsWith(line, kCamsim)) {
        record.kind = TraceRecordKind::kProgram;
        record.word = "camsim";
        record.text = std::string(line.substr(kCamsim.size()));
        return {};
    }
    // Leading spaces are skipped because the decoder right-aligns the time in 11 characters.
    std::string_view s = line.substr(SpacesAt(line));
    if (!TakeTime(s, record.ms))
        return "not a line of a line trace (no time in ms at its start): " + Shown(line);
    const std::size_t gap = SpacesAt(s);
    s.remove_prefix(gap);
    if (gap == 0 || s.empty())
        return "no direction or event word after the time: " + Shown(line);
    for (const auto& [column, kind] : kColumns) {
        // A known word must end at a space or at the line's end, so a longer word that begins with
        // one is not taken for it.
        if (StartsWith(s, column) && (s.size() == column.size() || s[column.size()] == ' ')) {
            record.kind = kind;
            record.word = std::string(column);
            break;
        }
    }
    if (record.word.empty()) {
        std::size_t n = 0;
        while (n < s.size() && s[n] >= 'a' && s[n] <= 'z')
            ++n;
        if (n == 0 || (n < s.size() && s[n] != ' '))
            return "no direction or event word after the time: " + Shown(line);
        record.kind = TraceRecordKind::kOtherEvent;
        record.word = std::string(s.substr(0, n));
    }
    // The column is padded to 11, so any number of spaces may follow the word.
    s.remove_prefix(record.word.size());
    s.remove_prefix(SpacesAt(s));
    // Event lines keep the rest as text; only the two direction words carry bytes.
    if (record.kind != TraceRecordKind::kToCamera && record.kind != TraceRecordKind::kFromCamera) {
        record.text = std::string(s);
        return {};
    }
    const std::string error = ParseBytes(s, record);
    return error.empty() ? error : error + ": " + Shown(line);
}

bool TraceReader::Next(TraceRecord& record) {
    // An error stops the reader for good; later calls return false without reading.
    if (!error_.empty())
        return false;
    for (;;) {
        if (!std::getline(in_, line_))
            return false;
        // Counted before the blank check, so the numbers in errors match the file's own lines.
        ++number_;
        // getline meets the end of the stream before a line end only in a line cut short.
        if (in_.eof()) {
            if (line_.empty())
                return false;
            truncated_ = true;
            error_ = "line " + std::to_string(number_) +
                     ": cut short: the file ends inside it, without its line end";
            return false;
        }
        // A trace that passed through a mail program may have gained carriage returns.
        if (!line_.empty() && line_.back() == '\r')
            line_.pop_back();
        if (line_.find_first_not_of(' ') == std::string::npos)
            continue;
        const std::string error = ParseTraceLine(line_, number_, record);
        if (error.empty())
            return true;
        error_ = "line " + std::to_string(number_) + ": " + error;
        return false;
    }
}

TraceContents ReadTrace(std::istream& in) {
    TraceContents contents;
    TraceReader reader(in);
    TraceRecord record;
    // Records read before an error are kept, so a caller gets the trace up to the bad line.
    while (reader.Next(record))
        contents.records.push_back(std::move(record));
    contents.error = reader.Error();
    contents.truncated = reader.Truncated();
    return contents;
}

TraceContents ReadTraceFile(const std::string& path) {
    // Opened in binary mode, so carriage returns reach Next, which strips one from each line's
    // end.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        TraceContents contents;
        contents.error = "cannot read " + path + ": " + std::strerror(errno);
        return contents;
    }
    TraceContents contents = ReadTrace(in);
    // A stream failure replaces any parse error; otherwise the parse error gets the path in front.
    if (in.bad())
        contents.error = "cannot read " + path + ": " + std::strerror(errno);
    else if (!contents.error.empty())
        contents.error = path + ": " + contents.error;
    return contents;
}

}  // namespace camlink
