// The line trace's writer: the trace of one run in a file (--trace FILE) or on a descriptor
// (the virtual camera's --verbose). Whoever produces events (the event thread, the camera's
// thread) only stamps them and puts them in a queue; a writer thread of the trace decodes them
// (link/trace_decoder) and writes whole lines, so a slow disk never holds up the line. A queue
// that fills up drops events and says how many. Nothing the trace's file does stops or ends the
// program: it is opened without waiting, and a write that fails ends the trace with one line on
// the terminal.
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

#include "link/trace_decoder.h"

namespace camlink {

// How the trace's own event lines are worded, for the readers of a trace.
inline constexpr char kPortOpened[] = " opened";  // "COM1 (/dev/ttyUSB0) opened"
inline constexpr char kPortHungUp[] = " hung up";
inline constexpr char kLineErrorOn[] = "line error on ";
inline constexpr char kGoesOutOnceMore[] = ": the command goes out once more";  // a resend
inline constexpr char kGivingUp[] = "giving up: ";
inline constexpr char kEventsLeftOut[] = " events left out";  // after their number

// UTC in ISO 8601 to the millisecond, as the trace's header gives its start:
// 2026-12-13T06:05:29.120Z.
std::string IsoUtc(std::chrono::system_clock::time_point when);

class LineTrace {
  public:
    struct Options {
        const CommandWords* words = nullptr;
        // A file trace grows to half of this, then moves to FILE.1 (an older FILE.1 goes) and
        // a new FILE begins: at most this much on disk.
        std::size_t size_limit = 16 * 1024 * 1024;
        // Events waiting for the writer; beyond this they are dropped and counted.
        std::size_t queue_limit = 8192;
        // Who writes the trace, with its version ("camadjust-cli 0.2"), and of which line
        // ("COM1 (/dev/ttyUSB0)"): the header line of every file of the trace says so.
        std::string program = "camadjust";
        std::string port{};
        // Add to what the file holds (--trace-append) rather than begin it anew.
        bool append = false;
        // Each event is described and written on the caller's thread before the call returns,
        // with no writer thread: for the virtual camera, whose log of a frame is out before it
        // answers the frame, as tests that read its log rely on.
        bool write_at_once = false;
    };

    // A trace written to `path`, emptied first unless options.append. It is opened without
    // waiting (a FIFO nobody reads is refused) and locked (flock) against a second program
    // tracing into it. When it cannot be opened, one line on standard error says so and the
    // result is null: the program goes on without a trace.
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
    // An unanswered command goes out again, for `why` (what came instead of its reply); what
    // the camera had begun of a frame is dead.
    void Resend(const std::string& why);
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

    LineTrace(int fd, bool owns_fd, bool rotates, std::string path, Options options);
    void Push(Entry entry);
    double Now() const;
    void Run();
    void Describe(const Entry& e, std::string& out);
    // Writes `text`, moving the file aside first when it would pass its bound. False when
    // the trace can no longer be written.
    bool Write(const std::string& text);
    // Writes all of `text`, waiting for a FIFO or terminal that is full for a while at most.
    bool WriteAll(const std::string& text);
    bool Rotate();
    // The first line of every file: who, which port, the wall-clock time the times count from.
    std::string Header() const;
    // Ends the trace, saying why on the terminal.
    void Stop(const std::string& why);

    Options options_;
    std::string path_;  // empty for a descriptor trace
    int fd_;
    bool owns_fd_;
    bool rotates_;  // a regular file: it moves to FILE.1 past its bound
    std::size_t written_ = 0;
    bool failed_ = false;
    const std::chrono::steady_clock::time_point start_;
    const std::chrono::system_clock::time_point start_wall_;
    TraceDecoder decoder_;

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

// The front ends' trace (the window's and camadjust-cli's): the file of `option_file` (--trace),
// else of $CAMADJ_TRACE; added to with `option_append` (--trace-append) or CAMADJ_TRACE_APPEND
// set to anything but empty or 0, else begun anew. `program` is the program's name; the
// version is added. Null when no file is asked for or it cannot be opened (said in one line).
std::unique_ptr<LineTrace> OpenRequestedTrace(const std::string& option_file, bool option_append,
                                              const std::string& program, const std::string& port,
                                              const CommandWords* words);

}  // namespace camlink
