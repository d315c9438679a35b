// One run of camadjust-cli against the camera on the port: what identify, read, write, verify
// and station share (the session, the file to write, the record of each camera) and the five
// commands. Each command lives in the file for what it does: camera_run.cpp connects and
// reports, copy_commands.cpp reads, writes and verifies, station.cpp serves camera after
// camera.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "cli/file_image.h"
#include "cli/options.h"
#include "cli/report.h"
#include "cli/session.h"
#include "serial/qt_end_signals.h"

namespace camlink {
class LineTrace;
}

namespace cli {

using Result = Session::Result;

// The window waits 3 s for the camera on a port; a camera just reset may take longer to come
// back.
inline constexpr std::chrono::milliseconds kConnectWait{3000};
inline constexpr std::chrono::milliseconds kAfterResetWait{10000};

// The log's and the JSON's name of a result, and the exit status it gives.
const char* ResultName(Result r);
int StatusOf(Result r);

class CameraRun {
  public:
    CameraRun(const Options& o, const serial::PortDevices& devices, camlink::LineTrace* trace);

    int Run();

  private:
    int Identify();
    int Read();
    int Write();
    int Verify();
    int Station();

    // Connects for `record`; unless kDone, the error said and the record finished.
    Result Connect(Record& record, std::chrono::milliseconds wait);
    // Writes the file to the camera connected, and verifies it when asked.
    Result WriteCamera(Record& record, bool verify);
    Result VerifyCamera(Record& record);
    // Ends the record (the error line is the caller's): the JSON object, the log row. False,
    // said in one line, when the log cannot be written.
    bool Report(Record& record, Result result, std::chrono::steady_clock::time_point start);
    Record NewRecord(const std::string& operation, const std::string& file);
    std::string Where() const;
    void InstallSignals();
    // Whether a camera answers, asked once: of the camera `staying` on the jig (the question
    // takes the whole period when it answers), or of the jig waiting for the next (the whole
    // period when none answers).
    Result Poll(bool staying);
    bool WaitUntilGone();
    enum class SerialInput { kLine, kEnded, kInterrupted };
    SerialInput ReadSerial(int camera, std::string& serial);
    // Takes what standard input brings, waiting at most `wait_ms` (-1: until it comes).
    enum class StdinRead { kTaken, kNothing, kInterrupted };
    StdinRead TakeStdin(int wait_ms);
    bool SerialsEnded();
    // A line in the line trace, when one is written: the copy `what` of `file` has started or
    // ended (`how`), worded as the window's copies word theirs.
    void TraceCopy(const std::string& what, const std::string& file, const std::string& how);

    const Options& o_;
    std::string port_;
    camlink::LineTrace* trace_;
    Session session_;
    std::unique_ptr<serial::QtEndSignals> signals_;
    FileImage file_;
    bool log_failed_ = false;
    bool last_poll_answered_ = false;
    std::string setup_problem_;  // why the port could not be opened, as last said
    std::string stdin_pending_;  // --serial: what came on standard input after the last line
    bool stdin_ended_ = false;
};

}  // namespace cli
