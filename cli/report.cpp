#include "cli/report.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "link/hex.h"
#include "link/output_file.h"

namespace cli {

namespace {

std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (const char c : s) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// The camera's identification is bytes from the line: anything not printable ASCII is
// written as \u00XX, reading the byte as Latin-1.
std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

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
    const int s = static_cast<int>(seconds + 0.5);
    std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}

}  // namespace

std::string IsoTime(std::chrono::system_clock::time_point t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm utc{};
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
    return CsvField(r.time) + "," + CsvField(r.port) + "," +
           CsvField(camlink::PrintableText(r.camera)) + "," + CsvField(r.operation) + "," +
           CsvField(r.file) + "," + r.sha256 + "," + std::to_string(r.words) + "," + r.result +
           "," + Seconds(r.seconds) + "," + CsvField(r.message) + "\r\n";
}

std::string JsonObject(const Record& r) {
    std::string out = "{\"time\":" + JsonString(r.time) + ",\"port\":" + JsonString(r.port) +
                      ",\"camera\":" + JsonString(r.camera) +
                      ",\"operation\":" + JsonString(r.operation) +
                      ",\"file\":" + JsonString(r.file) + ",\"sha256\":" + JsonString(r.sha256) +
                      ",\"words\":" + std::to_string(r.words) +
                      ",\"result\":" + JsonString(r.result) + ",\"seconds\":" + Seconds(r.seconds);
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
    if (!r.message.empty())
        out += ",\"message\":" + JsonString(r.message);
    return out + "}\n";
}

bool AppendToFile(const std::string& path, const std::string& text, std::string* why) {
    // Opened without waiting: a FIFO nobody reads is refused, not waited on.
    const int fd = camlink::OpenOutputFile(path, O_APPEND, why);
    if (fd < 0)
        return false;
    const ssize_t n = write(fd, text.data(), text.size());
    const int write_error = errno;
    const bool closed = close(fd) == 0;
    if (n != static_cast<ssize_t>(text.size()) || !closed) {
        *why = n < 0 ? std::strerror(write_error) : "the row was written only in part";
        return false;
    }
    return true;
}

void Error(const std::string& where, const std::string& what) {
    if (where.empty()) {
        std::fprintf(stderr, "camadjust-cli: %s\n", what.c_str());
    } else {
        std::fprintf(stderr, "camadjust-cli: %s: %s\n", where.c_str(), what.c_str());
    }
}

Progress::Progress(std::string label, int total, std::string unit)
    : label_(std::move(label)),
      total_(total),
      unit_(std::move(unit)),
      terminal_(isatty(STDERR_FILENO) != 0),
      start_(std::chrono::steady_clock::now()) {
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
    const double left = rate > 0 ? (total_ - done) / rate : 0;
    constexpr int kWidth = 30;
    const int filled = total_ > 0 ? done * kWidth / total_ : 0;
    std::fprintf(stderr, "\r%s [%s%s] %d/%d %s %.1f/s %s left ", label_.c_str(),
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(), done, total_,
                 unit_.c_str(), rate, Duration(left).c_str());
}

void Progress::Finish(const std::string& summary) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::fprintf(stderr, "%scamadjust-cli: %s: %s in %.1f s\n", terminal_ ? "\r\033[K" : "",
                 label_.c_str(), summary.c_str(), elapsed);
}

}  // namespace cli
