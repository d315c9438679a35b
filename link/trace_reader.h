// The line trace read back: a trace file, as the tool's programs write it (--trace) or as the
// virtual camera writes its side of the line (--verbose), turned into its records again, in
// the order of the file, for the programs that replay or sum up a session. Pure apart from
// reading the stream it is given; it keeps no clock and no thread.
//
//     # camadjust-cli 0.2 line trace of COM1 (/dev/pts/3), begun 2026-12-13T06:05:29.120Z; …
//          88.972  to camera    05 | ENQ
//         113.365  from camera  06 | ACK
//         113.376  link         no reply within 10 s (nothing): the command goes out once more
//
// A line that is none of these ends the reading with an error naming its line; so does a last
// line the file cuts short (no line end), which is said as such.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace camlink {

enum class TraceRecordKind : std::uint8_t {
    kHeader,      // "# PROGRAM VERSION line trace …": the first line of every file and run
    kToCamera,    // bytes the tool sent
    kFromCamera,  // bytes the tool received
    kPort,        // the port opened, not opened, closed, hung up, a line error
    kLink,        // a command sent once more, a give-up, a byte ignored
    kCopy,        // a copy between camera and file began or ended
    kTrace,       // the trace itself: events left out
    kOtherEvent,  // an event of another word (its word in TraceRecord::word)
    kProgram,     // the virtual camera's own line among its --verbose lines ("camsim: stopped")
};

// What a header line says. A file begun when the trace moved to FILE.1 says so too.
struct TraceHeader {
    std::string program;  // "camadjust-cli"
    std::string version;  // "0.2"; empty when the header names none
    std::string port;     // "COM1 (/dev/ttyUSB0)"; empty when it names none
    std::string start;    // the UTC time the times count from: "2026-12-13T06:05:29.120Z"
    // For a file that continues a trace: from which time it holds the lines (ms) and which
    // file holds the lines before ("line.log.1"); otherwise false, 0 and empty.
    bool continued = false;
    double continued_ms = 0;
    std::string previous_file;
};

struct TraceRecord {
    std::size_t line = 0;  // in its file, from 1
    double ms = 0;         // since the run's header (0 for a header)
    TraceRecordKind kind = TraceRecordKind::kOtherEvent;
    std::string word;                 // the column as written: "to camera", "port", "camsim"
    std::vector<std::uint8_t> bytes;  // kToCamera and kFromCamera: the bytes of the line
    // After "| " on a line of bytes, the event's text, the program's line, or the whole header
    // line.
    std::string text;
    TraceHeader header;  // kHeader only
};

// Reads records one at a time.
class TraceReader {
  public:
    explicit TraceReader(std::istream& in) : in_(in) {}

    // The next record. False at the end of the stream or at a line that cannot be read
    // (Error() then says which and why); every later call is false too.
    bool Next(TraceRecord& record);

    // "line 12: not a line of a line trace: …"; empty while all is well.
    const std::string& Error() const { return error_; }
    // The error is a last line without its line end: the file was cut short there.
    bool Truncated() const { return truncated_; }

  private:
    std::istream& in_;
    std::string line_;
    std::size_t number_ = 0;
    std::string error_;
    bool truncated_ = false;
};

// One line of a trace, without its line end, as record `number`. Empty on success, else what is
// wrong with it (without the line number).
std::string ParseTraceLine(std::string_view line, std::size_t number, TraceRecord& record);

// A whole trace: its records up to the end or up to the first line that cannot be read.
struct TraceContents {
    std::vector<TraceRecord> records;
    std::string error;  // as TraceReader::Error(); "cannot read FILE: why" for a file
    bool truncated = false;
};
TraceContents ReadTrace(std::istream& in);
TraceContents ReadTraceFile(const std::string& path);

}  // namespace camlink
