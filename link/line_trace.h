// The line trace: one line of text per event on the camera's line, for the service engineer
// chasing a camera that answers oddly. Each line gives the time since the trace began in
// milliseconds, the direction, the bytes in hexadecimal and what they are; port, link and copy
// events get a line of their own. The tool writes it with --trace FILE, the virtual camera
// with --verbose, so the two logs of one run read alike:
//
//     1052.318  to camera    02 31 15 02 00 … 03 3F 8C | command 31 15 02: read Menu1 block, CRC
//     good 1053.040  from camera  06 | ACK
//       12.006  port         COM1 opened: /dev/ttyUSB0
//
// Whoever produces events (the event thread, the camera's thread) only stamps them and puts
// them in a queue; a writer thread of the trace describes them and writes whole lines, so a
// slow disk never holds up the line. A queue that fills up drops events and says how many.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace camlink {

enum class TraceDirection : std::uint8_t { kToCamera, kFromCamera };

// The name of a command payload (15 bytes), empty when it has none. The command set provides
// it; the link layer knows no command names of its own.
using CommandNamer = std::string (*)(const std::uint8_t* payload);

// Turns the bytes of each direction into the units of the protocol and each unit into a line:
// control bytes, identification text, command, reply, short and block frames. A unit may
// arrive in any number of pieces; a frame is described when its last byte is in. Single-
// threaded: the trace's writer thread owns one.
class LineDescriber {
  public:
    explicit LineDescriber(CommandNamer namer = nullptr) : namer_(namer) {}

    // Appends the lines the bytes complete to `out`, stamped `ms`.
    void Bytes(double ms, TraceDirection dir, const std::uint8_t* bytes, std::size_t n,
               std::string& out);
    // An event line of `topic` ("port", "link", "copy", "trace"). Text collected so far in
    // either direction is written out first, so lines stay in the order things happened.
    void Event(double ms, const char* topic, const std::string& text, std::string& out);
    // The receiving side has dropped what it had of a frame (a resend, a closed line): a frame
    // begun in `dir` is written out as cut short.
    void Restart(double ms, TraceDirection dir, std::string& out);

  private:
    struct Unit {
        std::vector<std::uint8_t> bytes;
        // A frame's whole length (kLengthUnknown until a block's code is in); 0 for text.
        std::size_t expected = 0;
        double ms = 0;
        // Empty again, keeping the buffer for the next unit.
        void Reset() {
            bytes.clear();
            expected = 0;
        }
    };
    void Take(double ms, TraceDirection dir, std::uint8_t b, std::string& out);
    void Broken(double ms, TraceDirection dir, const std::string& what, std::string& out);
    void FlushText(TraceDirection dir, std::string& out);
    void Complete(TraceDirection dir, std::string& out);
    std::string Describe(TraceDirection dir, const std::vector<std::uint8_t>& frame);

    CommandNamer namer_;
    Unit pending_[2];
    std::string last_sent_;  // what the tool's latest frame asked, for naming its reply
};

class LineTrace {
  public:
    struct Options {
        CommandNamer namer = nullptr;
        // A file trace grows to half of this, then moves to FILE.1 (an older FILE.1 goes) and
        // a new FILE begins: at most this much on disk.
        std::size_t size_limit = 16 * 1024 * 1024;
        // Events waiting for the writer; beyond this they are dropped and counted.
        std::size_t queue_limit = 8192;
        // The first line: who writes the trace.
        std::string title = "line trace";
        // Each event is described and written on the caller's thread before the call returns,
        // with no writer thread: for the virtual camera, whose log of a frame is out before it
        // answers the frame, as tests that read its log rely on.
        bool write_at_once = false;
    };

    // A trace written to `path`, emptied first. When it cannot be opened, one line on standard
    // error says so and the result is null: the program goes on without a trace.
    static std::unique_ptr<LineTrace> OpenFile(const std::string& path, Options options);
    // A trace written to a descriptor the caller keeps open (standard error), without a size
    // bound.
    static std::unique_ptr<LineTrace> ToDescriptor(int fd, Options options);

    // Writes what is queued, then closes the file.
    ~LineTrace();
    LineTrace(const LineTrace&) = delete;
    LineTrace& operator=(const LineTrace&) = delete;

    // The events. Every call is thread-safe and returns without waiting for the disk.
    void Bytes(TraceDirection dir, const std::uint8_t* bytes, std::size_t n);
    void PortOpened(const std::string& port_label);
    void PortOpenFailed(const std::string& port_label, const std::string& why);
    void PortClosed(const std::string& port_label);
    void LineError(const std::string& port_label);
    void HangUp(const std::string& port_label);
    // An unanswered command goes out again; what the camera had begun of a frame is dead.
    void Resend();
    void GiveUp(const std::string& why);
    // The receiving side dropped a frame begun in `dir` (a resend, a line closed or quiet).
    void Restarted(TraceDirection dir);
    // A copy between camera and file: what it copies, its file, and what has become of it
    // ("started", "file written", …).
    void Copy(const std::string& what, const std::string& file, const std::string& how);
    // Any other event worth a line.
    void Event(const char* topic, const std::string& text);

    // Events dropped because the writer could not keep up (for tests and benchmarks).
    std::uint64_t Dropped() const;
    // Returns once everything queued so far has been written.
    void Flush();

  private:
    enum class Kind : std::uint8_t { kBytes, kEvent, kRestart };
    struct Entry {
        Kind kind;
        TraceDirection dir;
        const char* topic;
        double ms;
        std::string data;  // the bytes, or the event's text
    };

    LineTrace(int fd, bool owns_fd, std::string path, Options options);
    void Push(Entry entry);
    double Now() const;
    void Run();
    void Describe(const Entry& e, std::string& out);
    // Writes `text`, moving the file aside first when it would pass its bound. False when
    // the trace can no longer be written.
    bool Write(const std::string& text);
    bool Rotate();
    // Ends the trace, saying why on the terminal.
    void Stop(const std::string& why);

    Options options_;
    std::string path_;  // empty for a descriptor trace
    int fd_;
    bool owns_fd_;
    std::size_t written_ = 0;
    bool failed_ = false;
    const std::chrono::steady_clock::time_point start_;
    LineDescriber describer_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<Entry> queue_;
    std::uint64_t queued_total_ = 0;
    std::uint64_t written_total_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t dropped_unreported_ = 0;
    int flushes_waiting_ = 0;
    bool stop_ = false;
    std::thread writer_;
};

}  // namespace camlink
