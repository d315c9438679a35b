#include "link/line_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "link/control_bytes.h"
#include "link/crc.h"
#include "link/frame.h"
#include "link/hex.h"

namespace camlink {

namespace {

constexpr std::size_t kDirections = 2;
// Text outside frames is written out in pieces of this many bytes at most, so a line that
// babbles still gives lines.
constexpr std::size_t kTextPiece = 64;
// How long the writer gathers events after the first of a batch.
constexpr std::chrono::milliseconds kGather{5};

std::size_t Index(TraceDirection dir) {
    return static_cast<std::size_t>(dir);
}

// "<ms>  <column>  ": the time right-aligned in 11 with three decimals, the column 11 wide,
// where every line's own part begins. Written by hand: it is on every line.
void AppendHead(std::string& out, double ms, const char* column) {
    char head[40];
    char* end = head + sizeof head;
    char* p = end;
    auto thousandths = static_cast<unsigned long long>(ms * 1000.0 + 0.5);
    for (int digit = 0; digit < 3; ++digit, thousandths /= 10)
        *--p = static_cast<char>('0' + thousandths % 10);
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + thousandths % 10);
        thousandths /= 10;
    } while (thousandths > 0 && p > head + 1);
    while (end - p < 11)
        *--p = ' ';
    out.append(p, end);
    out += "  ";
    const std::size_t at = out.size();
    out += column;
    out.append(at + 11 > out.size() ? at + 11 - out.size() : 0, ' ');
    out += "  ";
}

void AppendSpacedHex(std::string& out, const std::uint8_t* bytes, std::size_t n) {
    const std::size_t at = out.size();
    out.resize(at + (n > 0 ? n * 3 - 1 : 0), ' ');
    for (std::size_t i = 0; i < n; ++i)
        ByteToHexChars(bytes[i], &out[at + i * 3]);
}

std::string SpacedHex(const std::uint8_t* bytes, std::size_t n) {
    std::string s;
    AppendSpacedHex(s, bytes, n);
    return s;
}

void AppendLine(std::string& out, double ms, TraceDirection dir, const std::uint8_t* bytes,
                std::size_t n, const std::string& what) {
    AppendHead(out, ms, dir == TraceDirection::kToCamera ? "to camera" : "from camera");
    AppendSpacedHex(out, bytes, n);
    out += " | ";
    out += what;
    out += '\n';
}

const char* ControlName(std::uint8_t b) {
    switch (b) {
        case NUL:
            return "NUL";
        case EOT:
            return "EOT";
        case ENQ:
            return "ENQ";
        case ACK:
            return "ACK";
        case NAK:
            return "NAK";
        default:
            return "SYN";
    }
}

// Text as C writes it: printable ASCII as it is, everything else escaped.
std::string Quoted(const std::vector<std::uint8_t>& bytes) {
    std::string s = "\"";
    for (std::uint8_t b : bytes) {
        if (b == '"' || b == '\\') {
            s += '\\';
            s += static_cast<char>(b);
        } else if (b >= 0x20 && b < 0x7F) {
            s += static_cast<char>(b);
        } else {
            s += "\\x" + ByteToHex(b);
        }
    }
    return s + "\"";
}

std::string CrcVerdict(const std::vector<std::uint8_t>& frame) {
    const std::size_t n = frame.size();
    const std::uint16_t carried = static_cast<std::uint16_t>(frame[n - 2] << 8 | frame[n - 1]);
    const std::uint16_t computed = FrameCrc(frame.data() + 1, n - 3);
    if (carried == computed)
        return "CRC good";
    return "CRC bad (carries " + WordToHex(carried) + ", the bytes give " + WordToHex(computed) +
           ")";
}

// One line in English on the terminal, after the program's name, as the programs write theirs.
void Diagnostic(const std::string& line) {
    const std::string text = std::string(program_invocation_short_name) + ": " + line + "\n";
    std::fputs(text.c_str(), stderr);
}

FrameSender SenderOf(TraceDirection dir) {
    return dir == TraceDirection::kToCamera ? FrameSender::kTool : FrameSender::kCamera;
}

}  // namespace

void LineDescriber::Bytes(double ms, TraceDirection dir, const std::uint8_t* bytes, std::size_t n,
                          std::string& out) {
    // What the other direction has collected as text came before these bytes.
    FlushText(
        dir == TraceDirection::kToCamera ? TraceDirection::kFromCamera : TraceDirection::kToCamera,
        out);
    for (std::size_t i = 0; i < n; ++i)
        Take(ms, dir, bytes[i], out);
    // The tool's own bytes never continue as text in a later write.
    if (dir == TraceDirection::kToCamera)
        FlushText(dir, out);
}

void LineDescriber::Event(double ms, const char* topic, const std::string& text, std::string& out) {
    for (std::size_t d = 0; d < kDirections; ++d)
        FlushText(static_cast<TraceDirection>(d), out);
    AppendHead(out, ms, topic);
    out += text;
    out += '\n';
}

void LineDescriber::Restart(double ms, TraceDirection dir, std::string& out) {
    Unit& u = pending_[Index(dir)];
    if (u.expected == 0) {
        FlushText(dir, out);
        return;
    }
    std::string what = "frame cut short (" + std::to_string(u.bytes.size()) + " bytes";
    what += u.expected != kLengthUnknown ? " of " + std::to_string(u.expected) + ")" : ")";
    AppendLine(out, ms, dir, u.bytes.data(), u.bytes.size(), what);
    u.Reset();
}

void LineDescriber::Take(double ms, TraceDirection dir, std::uint8_t b, std::string& out) {
    Unit& u = pending_[Index(dir)];
    u.ms = ms;
    if (u.expected == 0) {
        if (IsFrameStart(b)) {
            FlushText(dir, out);
            u.bytes.push_back(b);
            u.expected = FrameLength(SenderOf(dir), &b, 1);
        } else if (IsControlByte(b)) {
            FlushText(dir, out);
            AppendLine(out, ms, dir, &b, 1, ControlName(b));
        } else {
            u.bytes.push_back(b);
            if (u.bytes.size() == kTextPiece)
                FlushText(dir, out);
        }
        return;
    }
    u.bytes.push_back(b);
    if (u.expected == kLengthUnknown) {
        u.expected = FrameLength(SenderOf(dir), u.bytes.data(), u.bytes.size());
        if (u.expected == 0) {
            Broken(ms, dir, "no block code after " + std::string(u.bytes[0] == SOH ? "SOH" : "DC1"),
                   out);
        }
        return;
    }
    if (u.bytes.size() == EtxAt(u.expected) + 1 && b != ETX) {
        Broken(ms, dir, "frame broken: " + ByteToHex(b) + " where ETX is due", out);
        return;
    }
    if (u.bytes.size() == u.expected)
        Complete(dir, out);
}

// The receiver of `dir` drops the bytes of a would-be frame up to where it reads on: they get
// their line, and the bytes after them are taken again as that receiver takes them.
void LineDescriber::Broken(double ms, TraceDirection dir, const std::string& what,
                           std::string& out) {
    Unit& u = pending_[Index(dir)];
    const std::size_t resume =
        ResumeAfterBrokenFrame(SenderOf(dir), u.bytes.data(), u.bytes.size());
    AppendLine(out, ms, dir, u.bytes.data(), resume,
               resume < u.bytes.size() ? what + "; read on from the next start byte" : what);
    const std::vector<std::uint8_t> again(u.bytes.begin() + static_cast<std::ptrdiff_t>(resume),
                                          u.bytes.end());
    u.Reset();
    for (std::uint8_t b : again)
        Take(ms, dir, b, out);
}

void LineDescriber::FlushText(TraceDirection dir, std::string& out) {
    Unit& u = pending_[Index(dir)];
    if (u.expected != 0 || u.bytes.empty())
        return;
    const std::string what = dir == TraceDirection::kFromCamera
                                 ? "identification text " + Quoted(u.bytes)
                                 : "bytes outside any frame " + Quoted(u.bytes);
    AppendLine(out, u.ms, dir, u.bytes.data(), u.bytes.size(), what);
    u.Reset();
}

void LineDescriber::Complete(TraceDirection dir, std::string& out) {
    Unit& u = pending_[Index(dir)];
    AppendLine(out, u.ms, dir, u.bytes.data(), u.bytes.size(), Describe(dir, u.bytes));
    u.Reset();
}

std::string LineDescriber::Describe(TraceDirection dir, const std::vector<std::uint8_t>& frame) {
    const std::string crc = CrcVerdict(frame);
    if (frame[0] != STX && dir == TraceDirection::kFromCamera)
        return "short frame " + SpacedHex(frame.data() + 1, 2) + ", " + crc;
    if (frame[0] != STX) {
        const std::size_t image = frame.size() - 5;
        const std::string device = frame[0] == SOH ? "DSP EEPROM" : "MPU EEPROM";
        std::string type = WordToHex(static_cast<std::uint16_t>(image / 2 - 1));
        type.erase(0, type.find_first_not_of('0'));
        last_sent_ = device + " block";
        return "block frame: " + device + ", type " + type + " (code " + ByteToHex(frame[1]) +
               "), " + std::to_string(image) + " bytes, " + crc;
    }
    const std::uint8_t* payload = frame.data() + 1;
    if (dir == TraceDirection::kToCamera) {
        std::size_t shown = kPayloadSize;
        while (shown > 1 && payload[shown - 1] == 0)
            --shown;
        const std::string name = namer_ != nullptr ? namer_(payload) : std::string();
        last_sent_ = name.empty() ? "command " + SpacedHex(payload, 2) : name;
        return "command " + SpacedHex(payload, shown) + ": " +
               (name.empty() ? "not in the command set" : name) + ", " + crc;
    }
    const std::string status =
        payload[0] == kStatusDone ? "done" : "refused " + ByteToHex(payload[0]);
    return "reply" + (last_sent_.empty() ? "" : " to " + last_sent_) + ": " + status + ", " + crc;
}

// The trace and its writer thread.

std::unique_ptr<LineTrace> LineTrace::OpenFile(const std::string& path, Options options) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        Diagnostic("cannot write the line trace to " + path + ": " + std::strerror(errno) +
                   "; going on without it");
        return nullptr;
    }
    return std::unique_ptr<LineTrace>(new LineTrace(fd, true, path, std::move(options)));
}

std::unique_ptr<LineTrace> LineTrace::ToDescriptor(int fd, Options options) {
    return std::unique_ptr<LineTrace>(new LineTrace(fd, false, {}, std::move(options)));
}

LineTrace::LineTrace(int fd, bool owns_fd, std::string path, Options options)
    : options_(std::move(options)),
      path_(std::move(path)),
      fd_(fd),
      owns_fd_(owns_fd),
      start_(std::chrono::steady_clock::now()),
      describer_(options_.namer) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
    Write("# " + options_.title + ", begun " + when + "; times in ms since then\n");
    if (!options_.write_at_once)
        writer_ = std::thread([this] { Run(); });
}

LineTrace::~LineTrace() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable())
        writer_.join();
    if (owns_fd_ && fd_ >= 0)
        close(fd_);
}

double LineTrace::Now() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
        .count();
}

void LineTrace::Push(Entry entry) {
    if (options_.write_at_once) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        Describe(entry, out);
        Write(out);
        return;
    }
    bool first;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.size() >= options_.queue_limit) {
            ++dropped_;
            ++dropped_unreported_;
            return;
        }
        first = queue_.empty();
        queue_.push_back(std::move(entry));
        ++queued_total_;
    }
    // The writer waits for the first event of a batch; the rest of it it gathers by itself.
    if (first)
        wake_.notify_one();
}

void LineTrace::Bytes(TraceDirection dir, const std::uint8_t* bytes, std::size_t n) {
    if (n == 0)
        return;
    Push({Kind::kBytes, dir, nullptr, Now(), std::string(reinterpret_cast<const char*>(bytes), n)});
}

void LineTrace::Event(const char* topic, const std::string& text) {
    Push({Kind::kEvent, TraceDirection::kToCamera, topic, Now(), text});
}

void LineTrace::PortOpened(const std::string& port_label) {
    Event("port", port_label + " opened");
}

void LineTrace::PortOpenFailed(const std::string& port_label, const std::string& why) {
    Event("port", port_label + " not opened: " + why);
}

void LineTrace::PortClosed(const std::string& port_label) {
    Restarted(TraceDirection::kFromCamera);
    Event("port", port_label + " closed");
}

void LineTrace::LineError(const std::string& port_label) {
    Event("port", "line error on " + port_label + " (framing, parity, overrun or break)");
}

void LineTrace::HangUp(const std::string& port_label) {
    Event("port", port_label + " hung up");
}

void LineTrace::Resend() {
    Restarted(TraceDirection::kFromCamera);
    Event("link", "no reply in time: the command goes out once more");
}

void LineTrace::GiveUp(const std::string& why) {
    Event("link", "giving up: " + why);
}

void LineTrace::Restarted(TraceDirection dir) {
    Push({Kind::kRestart, dir, nullptr, Now(), {}});
}

void LineTrace::Copy(const std::string& what, const std::string& file, const std::string& how) {
    Event("copy", what + " " + file + ": " + how);
}

std::uint64_t LineTrace::Dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

void LineTrace::Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t target = queued_total_;
    ++flushes_waiting_;
    wake_.notify_one();
    drained_.wait(lock, [&] { return written_total_ >= target; });
    --flushes_waiting_;
}

void LineTrace::Run() {
    std::deque<Entry> batch;
    std::string out;
    for (;;) {
        std::uint64_t dropped = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            // A moment for the rest of the exchange to come: one write, one wake-up, for all
            // of it; the lines still reach the file within a few milliseconds.
            wake_.wait_for(lock, kGather, [&] {
                return stop_ || flushes_waiting_ > 0 || queue_.size() >= options_.queue_limit / 2;
            });
            batch.swap(queue_);
            dropped = std::exchange(dropped_unreported_, 0);
        }
        out.clear();
        for (const Entry& e : batch)
            Describe(e, out);
        if (dropped > 0) {
            describer_.Event(batch.back().ms, "trace",
                             std::to_string(dropped) +
                                 " events left out: the trace could not keep up with the line",
                             out);
        }
        Write(out);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            written_total_ += batch.size();
        }
        drained_.notify_all();
        batch.clear();
    }
}

void LineTrace::Describe(const Entry& e, std::string& out) {
    switch (e.kind) {
        case Kind::kBytes:
            describer_.Bytes(e.ms, e.dir, reinterpret_cast<const std::uint8_t*>(e.data.data()),
                             e.data.size(), out);
            break;
        case Kind::kEvent:
            describer_.Event(e.ms, e.topic, e.data, out);
            break;
        case Kind::kRestart:
            describer_.Restart(e.ms, e.dir, out);
            break;
    }
}

bool LineTrace::Write(const std::string& text) {
    if (failed_)
        return false;
    if (!path_.empty() && written_ > 0 && written_ + text.size() > options_.size_limit / 2 &&
        !Rotate()) {
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Stop(n < 0 ? std::strerror(errno) : "nothing written");
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    written_ += text.size();
    return true;
}

// The older half of the trace moves to FILE.1, so the two files hold at most the bound.
bool LineTrace::Rotate() {
    const std::string older = path_ + ".1";
    if (rename(path_.c_str(), older.c_str()) != 0) {
        Stop(std::string("cannot move it to ") + older + ": " + std::strerror(errno));
        return false;
    }
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        Stop(std::string("cannot begin it anew: ") + std::strerror(errno));
        return false;
    }
    close(fd_);
    fd_ = fd;
    written_ = 0;
    return Write("# " + options_.title + ", continued; the lines before are in " + older + "\n");
}

void LineTrace::Stop(const std::string& why) {
    failed_ = true;
    Diagnostic("line trace " + (path_.empty() ? std::string("output") : path_) + ": " + why +
               "; the trace stops here");
}

}  // namespace camlink
