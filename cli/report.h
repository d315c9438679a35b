// What camadjust-cli tells people and scripts: the progress on standard error (a bar on a
// terminal, plain lines otherwise), one summary per camera as a JSON object, one CSV row per
// operation appended to the log, and the one-line error.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cli {

struct Difference {
    std::uint8_t device = 0;
    std::uint16_t address = 0;
    std::uint16_t camera = 0;
    std::uint16_t file = 0;
};

// One operation on one camera.
struct Record {
    std::string time;  // ISO 8601, UTC, when the operation began
    std::string port;
    std::string camera;     // the camera's identification as it came (the log and the
                            // terminal get it as printable text)
    std::string operation;  // identify, read, write, verify, write+verify
    std::string file;
    std::string sha256;  // of the file's bytes (after a read: of the file written)
    int words = 0;       // words read, written or compared
    std::string result;  // ok, refused, mismatch, no-camera, lost, file-error, interrupted
    double seconds = 0;
    std::vector<Difference> differences;  // verify
    std::string message;                  // the error line's reason, when not ok
    std::string step;    // where it failed: connect, read, save, write, reset, verify
    int number = 0;      // the camera's number in a station's run (from 1); 0 elsewhere
    std::string path;    // the file's absolute path
    std::string serial;  // the camera's serial number, as the station read it
    bool has_serial = false;
};

// How many cameras a station served, by result, and in how long.
struct StationTally {
    std::vector<std::pair<std::string, int>> results;  // every station result, in order
    int cameras = 0;
    double seconds = 0;
    void Add(const std::string& result);
    double PerHour() const { return seconds > 0 ? cameras * 3600.0 / seconds : 0; }
};

std::string IsoTime(std::chrono::system_clock::time_point t);
std::string Sha256Hex(const std::string& bytes);

// The log's columns, in their order; a log that begins with a header row names them so.
inline constexpr const char* kLogColumns[] = {"time",   "port",   "camera", "operation", "file",
                                              "sha256", "words",  "result", "seconds",   "message",
                                              "step",   "number", "path",   "serial"};

// The log's row, in the order of kLogColumns; fields quoted as RFC 4180 asks where they hold a
// comma, a quote or a line end, the message kept to one line, and a field a spreadsheet would
// take for a formula (beginning with =, +, -, @, a tab or CR) led by ' so it is read as text.
// Ends with CR LF.
std::string CsvRow(const Record& r);
// Whether rows may be appended to a log that begins with `head` (its first bytes): a log
// without a header row (rows of the earlier, shorter shape included: their columns stand
// where they stood), or one whose header names kLogColumns. Otherwise, why not.
std::string LogShapeProblem(const std::string& head);
// One line of JSON; text as UTF-8, any byte that is not part of valid UTF-8 as U+FFFD.
std::string JsonObject(const Record& r);
// A JSON string of `s`: UTF-8 kept, control characters and invalid bytes escaped.
std::string JsonString(const std::string& s);
// The station's summary: a line of text, or with `json` one JSON object.
std::string StationSummary(const StationTally& tally, bool json);
// Appends `text` to the file with one write, creating it if need be. False, with `why`, when
// it cannot.
bool AppendToFile(const std::string& path, const std::string& text, std::string* why);

// The error line on standard error: "camadjust-cli: WHERE: WHAT" (without WHERE when empty).
void Error(const std::string& where, const std::string& what);
// A line on standard error, "camadjust-cli: " and `line`; a progress bar being drawn on the
// terminal is ended first, so the line stands on its own.
void Say(const std::string& line);

// Progress of an operation of `total` steps on standard error.
class Progress {
  public:
    Progress(std::string label, int total, std::string unit);
    void Update(int done);
    // The last line: what was done, in how long.
    void Finish(const std::string& summary);

  private:
    std::string label_;
    int total_;
    std::string unit_;
    bool terminal_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_{};
    int quarter_ = 0;  // plain lines: the quarters reported
};

}  // namespace cli
