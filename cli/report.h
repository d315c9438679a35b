// What camadjust-cli tells people and scripts: the progress on standard error (a bar on a
// terminal, plain lines otherwise), one summary per camera as a JSON object, one CSV row per
// operation appended to the log, and the one-line error.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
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
};

std::string IsoTime(std::chrono::system_clock::time_point t);
std::string Sha256Hex(const std::string& bytes);

// The log's row: time, port, camera, operation, file, sha256, words, result, seconds; fields
// quoted as RFC 4180 asks where they hold a comma, a quote or a line end. Ends with CR LF.
std::string CsvRow(const Record& r);
// One line of JSON.
std::string JsonObject(const Record& r);
// Appends `text` to the file with one write, creating it if need be. False, with `why`, when
// it cannot.
bool AppendToFile(const std::string& path, const std::string& text, std::string* why);

// The error line on standard error: "camadjust-cli: WHERE: WHAT" (without WHERE when empty).
void Error(const std::string& where, const std::string& what);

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
