// `trace summary`: a session from its line trace in a few lines, for the service engineer who
// is sent a trace from the field: when and on which port, which camera, what the tool asked of
// it and how often, what the camera refused, and everything that went wrong on the line. The
// trace is read back by the trace's own reader (link/trace_reader); frames are told by their
// bytes (link/frame.h) and commands by the command set, so no trace line is parsed twice.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "link/trace_reader.h"

namespace cli {

struct TraceRefusal {
    std::string command;  // "read DSP EEPROM 0010", "the block into the DSP EEPROM"
    std::uint8_t status = 0;
    int count = 0;  // commands refused with it (a reply repeated counts once)
};

struct TraceCopy {
    std::string what;     // "Camera->PC of the DSP EEPROM into"
    std::string file;     // as the trace names it
    std::string outcome;  // "file written", "file not written: …"; empty while under way
};

struct TraceSummary {
    std::vector<std::string> programs;  // "camadjust-cli 0.2", each once
    int runs = 0;                       // runs begun (a file that goes on after a move is none)
    std::string begun;                  // UTC, ISO 8601: the first line's time
    std::string ended;                  // the last line's
    double seconds = 0;
    std::vector<std::string> ports;    // the ports opened, each once
    std::vector<std::string> cameras;  // identifications as they came, each once
    // Commands by kind ("read DSP EEPROM", "block into the DSP EEPROM"), in the order first
    // sent; a command sent once more after a time-out is a resend, not counted here again.
    std::vector<std::pair<std::string, int>> commands;
    int enquiries = 0;  // ENQ, the tool asking who is there
    std::vector<TraceRefusal> refusals;
    int naks_sent = 0;      // by the tool: a frame from the camera arrived damaged
    int naks_received = 0;  // by the camera: a frame from the tool arrived damaged
    int resends = 0;
    int crc_errors = 0;  // whole frames whose CRC does not match their bytes, either way
    int broken_frames = 0;
    int cut_frames = 0;
    int line_errors = 0;
    int hang_ups = 0;
    int events_left_out = 0;  // the trace could not keep up
    std::vector<std::string> give_ups;
    std::vector<TraceCopy> copies;
    // The file a first file that goes on after a move names for the lines before it.
    std::string earlier_file;
};

// Sums up records of one session, the files' records one after the other in order.
class TraceSummer {
  public:
    void Add(const camlink::TraceRecord& record);
    const TraceSummary& Summary() const { return s_; }

  private:
    void ToCamera(const camlink::TraceRecord& r);
    void FromCamera(const camlink::TraceRecord& r);
    void Event(const camlink::TraceRecord& r);
    bool Damaged(const camlink::TraceRecord& r);
    void Copy(const std::string& text);
    void Stamp(double ms);

    TraceSummary s_;
    bool timed_ = false;      // a header has given the time lines count from
    long long base_ms_ = 0;   // that time, in ms since 1970
    long long first_ms_ = 0;  // the first and last line's
    long long last_ms_ = 0;
    bool stamped_ = false;
    bool resend_next_ = false;  // the next command frame is one sent once more
    std::string awaited_;       // the command in flight, as a refusal names it
    bool refusal_counted_ = false;
};

// The summary as lines of text, and as one JSON object (one line) naming the files read.
std::string TraceSummaryText(const TraceSummary& s);
std::string TraceSummaryJson(const TraceSummary& s, const std::vector<std::string>& files);

struct Options;
// Runs `trace summary FILE…` as the options say; returns the exit status.
int RunTraceCommand(const Options& options);

}  // namespace cli
