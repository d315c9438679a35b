/*
 * Formats what camadjust-cli reports: a Record becomes a CSV log row or a one-line JSON object, a
 * StationTally becomes the station's summary, and messages and progress go to standard error.
 * JsonString checks each byte with Utf8Length, so invalid UTF-8 turns into U+FFFD and the output
 * stays parseable. CsvField guards against spreadsheet formulas and quotes fields only where
 * needed. Say, Error and Progress share the file-level bar_drawn flag: a bar drawn on a terminal
 * leaves the cursor mid-line, so the next Say first ends that line with a newline.
 */
#include "cli/report.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "link/hex.h"
#include "link/output_file.h"

namespace cli {

namespace {

// A field as a spreadsheet reads it back: text that would be a formula is led by ', and the
// field is quoted where it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text) {
    // The formula guard runs before quoting, so the added ' lands inside the quotes: "=1,2"
    // becomes "'=1,2" and is then quoted because of its comma.
    const std::string s =
        !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos
            ? "'" + text
            : text;
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    // Each quote is doubled, as RFC 4180 asks: a"b is written as "a""b".
    for (const char c : s) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// The message on one line: its line ends as blanks.
std::string OneLine(std::string s) {
    for (char& c : s) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return s;
}

// The length of the valid UTF-8 sequence at the start of `s` (RFC 3629: no overlong forms,
// no surrogates, nothing past U+10FFFF); 0 when the first byte does not begin one.
std::size_t Utf8Length(std::string_view s) {
    // Callers must pass a non-empty view, because b(0) reads s[0] without a check; JsonString only
    // calls this while i < size.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto tail = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
        return i < s.size() && b(i) >= low && b(i) <= high;
    };
    const unsigned c = b(0);
    if (c < 0x80)
        return 1;
    // C0 and C1 could only begin overlong two-byte forms, and 80–BF are continuation bytes, so all
    // of these fall through to 0.
    if (c >= 0xC2 && c <= 0xDF)
        return tail(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // After E0 the second byte must be at least A0, which rules out overlong forms; after ED
        // it may be at most 9F, which refuses the surrogates. For example, ED A0 80 returns 0.
        const unsigned low = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = c == 0xED ? 0x9F : 0xBF;
        return tail(1, low, high) && tail(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // After F0 the second byte must be at least 90, and after F4 at most 8F, which keeps the
        // value at or below U+10FFFF; a lead byte of F5 or above returns 0.
        const unsigned low = c == 0xF0 ? 0x90 : 0x80;
        const unsigned high = c == 0xF4 ? 0x8F : 0xBF;
        return tail(1, low, high) && tail(2) && tail(3) ? 4 : 0;
    }
    return 0;
}

// The buffer holds up to 7 digits; callers ask for 2 or 4.
std::string Hex(unsigned v, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, v);
    return text;
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

std::string Duration(double seconds) {
    char text[32];
    // Rounds to whole seconds: 125.6 becomes 126 and is shown as "2:06".
    const int s = static_cast<int>(seconds + 0.5);
    std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}

}  // namespace

// Text as UTF-8, which JSON is: a file name or an identification in UTF-8 reads as it is;
// bytes that are not UTF-8 (a Latin-1 name, noise on the line) become U+FFFD, one each, so
// the object stays valid JSON.
std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t length = Utf8Length(std::string_view(s).substr(i));
        if (c == '"' || c == '\\') {
            out += '\\';
            out += s[i];
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out += escaped;
        } else if (length == 0) {
            out += "\\uFFFD";
        } else {
            out.append(s, i, length);
        }
        i += std::max<std::size_t>(length, 1);
    }
    return out + "\"";
}

std::string IsoTime(std::chrono::system_clock::time_point t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm utc{};
    // The time is taken as UTC, which the trailing Z in the format states.
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string Sha256Hex(const std::string& bytes) {
    return QCryptographicHash::hash(
               QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string CsvRow(const Record& r) {
    // The camera's identification goes through PrintableText for the log. The sha256, words,
    // result, seconds and step fields are written as they stand. The number column is left empty
    // when it is 0, that is, outside a station run.
    return CsvField(r.time) + "," + CsvField(r.port) + "," +
           CsvField(camlink::PrintableText(r.camera)) + "," + CsvField(r.operation) + "," +
           CsvField(r.file) + "," + r.sha256 + "," + std::to_string(r.words) + "," + r.result +
           "," + Seconds(r.seconds) + "," + CsvField(OneLine(r.message)) + "," + r.step + "," +
           (r.number > 0 ? std::to_string(r.number) : "") + "," + CsvField(r.path) + "," +
           CsvField(r.serial) + "\r\n";
}

std::string LogShapeProblem(const std::string& head) {
    // Rows begin with their time, a digit; anything else is a header row.
    if (head.empty() || (head[0] >= '0' && head[0] <= '9'))
        return {};
    // The expected header is rebuilt from kLogColumns joined by commas, then compared with head up
    // to its first CR or LF.
    std::string header;
    for (const char* column : kLogColumns)
        header += std::string(header.empty() ? "" : ",") + column;
    const std::string first = head.substr(0, head.find_first_of("\r\n"));
    if (first == header)
        return {};
    return "its header row is not this program's (" + header +
           "): rows appended under it would not stand under their names; give another log, "
           "or make its first row that header";
}

std::string JsonObject(const Record& r) {
    std::string out = "{\"time\":" + JsonString(r.time) + ",\"port\":" + JsonString(r.port) +
                      ",\"camera\":" + JsonString(r.camera) +
                      ",\"operation\":" + JsonString(r.operation) +
                      ",\"file\":" + JsonString(r.file) + ",\"sha256\":" + JsonString(r.sha256) +
                      ",\"words\":" + std::to_string(r.words) +
                      ",\"result\":" + JsonString(r.result) + ",\"seconds\":" + Seconds(r.seconds);
    // Both verify operations always carry a differences array, so a clean verify shows [].
    if (r.operation == "verify" || r.operation == "write+verify") {
        out += ",\"differences\":[";
        for (std::size_t i = 0; i < r.differences.size(); ++i) {
            const Difference& d = r.differences[i];
            out += std::string(i == 0 ? "" : ",") + "{\"device\":\"" + Hex(d.device, 2) +
                   "\",\"address\":\"" + Hex(d.address, 4) + "\",\"camera\":\"" + Hex(d.camera, 4) +
                   "\",\"file\":\"" + Hex(d.file, 4) + "\"}";
        }
        out += "]";
    }
    // Message and step appear together, and only when there is a message.
    if (!r.message.empty())
        out += ",\"message\":" + JsonString(r.message) + ",\"step\":" + JsonString(r.step);
    if (r.number > 0)
        out += ",\"number\":" + std::to_string(r.number);
    if (!r.path.empty())
        out += ",\"path\":" + JsonString(r.path);
    if (r.has_serial)
        out += ",\"serial\":" + JsonString(r.serial);
    return out + "}\n";
}

void StationTally::Add(const std::string& result) {
    ++cameras;
    // A linear search keeps results in the order they were first seen. Each call counts one
    // camera, whatever its result.
    for (auto& [name, count] : results) {
        if (name == result) {
            ++count;
            return;
        }
    }
    results.emplace_back(result, 1);
}

std::string StationSummary(const StationTally& tally, bool json) {
    char rate[32];
    // PerHour gives, for example, 24.0 for 12 cameras in 1800 s.
    std::snprintf(rate, sizeof rate, "%.1f", tally.PerHour());
    std::string out;
    if (json) {
        out = "{\"summary\":{\"cameras\":" + std::to_string(tally.cameras) + ",\"results\":{";
        for (std::size_t i = 0; i < tally.results.size(); ++i) {
            out += std::string(i == 0 ? "" : ",") + JsonString(tally.results[i].first) + ":" +
                   std::to_string(tally.results[i].second);
        }
        return out + "},\"seconds\":" + Seconds(tally.seconds) + ",\"cameras_an_hour\":" + rate +
               "}}\n";
    }
    const int s = static_cast<int>(tally.seconds + 0.5);
    char time[32];
    // Written as h:mm:ss: 3725 s becomes 1:02:05.
    std::snprintf(time, sizeof time, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    out = "station: " + std::to_string(tally.cameras) + " camera" +
          (tally.cameras == 1 ? "" : "s") + " in " + time + ", " + rate + " an hour";
    std::string by_result;
    for (const auto& [name, count] : tally.results) {
        // Results with a count of 0 are left out of the text summary, while the JSON form lists
        // every one.
        if (count > 0)
            by_result +=
                std::string(by_result.empty() ? ": " : ", ") + std::to_string(count) + " " + name;
    }
    return out + by_result + "\n";
}

bool AppendToFile(const std::string& path, const std::string& text, std::string* why) {
    // Opened without waiting: a FIFO nobody reads is refused, not waited on.
    const int fd = camlink::OpenOutputFile(path, O_APPEND, why);
    if (fd < 0)
        return false;
    // A single write means that, with O_APPEND, a row lands whole. A short write is reported as a
    // partial row, and errno is saved before close can change it.
    const ssize_t n = write(fd, text.data(), text.size());
    const int write_error = errno;
    const bool closed = close(fd) == 0;
    if (n != static_cast<ssize_t>(text.size()) || !closed) {
        *why = n < 0 ? std::strerror(write_error) : "the row was written only in part";
        return false;
    }
    return true;
}

namespace {
// A progress bar is drawn on the terminal's line and not yet ended.
bool bar_drawn = false;
}  // namespace

void Say(const std::string& line) {
    // std::exchange clears bar_drawn, and a bar that was still on the line is ended with a newline
    // first.
    std::fprintf(stderr, "%scamadjust-cli: %s\n", std::exchange(bar_drawn, false) ? "\n" : "",
                 line.c_str());
}

void Error(const std::string& where, const std::string& what) {
    Say(where.empty() ? what : where + ": " + what);
}

Progress::Progress(std::string label, int total, std::string unit)
    : label_(std::move(label)),
      total_(total),
      unit_(std::move(unit)),
      terminal_(isatty(STDERR_FILENO) != 0),
      start_(std::chrono::steady_clock::now()) {
    // When standard error is not a terminal, one opening line states the total.
    if (!terminal_)
        std::fprintf(stderr, "camadjust-cli: %s: %d %s\n", label_.c_str(), total_, unit_.c_str());
}

void Progress::Update(int done) {
    const auto now = std::chrono::steady_clock::now();
    if (!terminal_) {
        // A line at each quarter, for a log that is read later.
        const int quarter = total_ > 0 ? done * 4 / total_ : 0;
        if (quarter > quarter_ && quarter < 4) {
            quarter_ = quarter;
            std::fprintf(stderr, "camadjust-cli: %s: %d of %d %s\n", label_.c_str(), done, total_,
                         unit_.c_str());
        }
        return;
    }
    // A terminal is redrawn at most ten times a second.
    if (done < total_ && now - last_draw_ < std::chrono::milliseconds(100))
        return;
    last_draw_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double rate = elapsed > 0 ? done / elapsed : 0;
    // The time left comes from the average rate since start: the steps that remain divided by the
    // steps per second so far.
    const double left = rate > 0 ? (total_ - done) / rate : 0;
    constexpr int kWidth = 30;
    // For example, 256 of 512 fills 15 of the 30 cells with #.
    const int filled = total_ > 0 ? done * kWidth / total_ : 0;
    bar_drawn = true;
    std::fprintf(stderr, "\r%s [%s%s] %d/%d %s %.1f/s %s left ", label_.c_str(),
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(), done, total_,
                 unit_.c_str(), rate, Duration(left).c_str());
}

void Progress::Finish(const std::string& summary) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    bar_drawn = false;
    // On a terminal, \r\033[K returns to the start of the line and clears the bar, so the summary
    // takes its place. That is why bar_drawn is reset without adding a newline.
    std::fprintf(stderr, "%scamadjust-cli: %s: %s in %.1f s\n", terminal_ ? "\r\033[K" : "",
                 label_.c_str(), summary.c_str(), elapsed);
}

}  // namespace cli
