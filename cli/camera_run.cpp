// What every camera command does around its copy: the signals that stop it, connecting, the
// record of the camera (JSON object, log row), and identify, which is nothing more.
#include "cli/camera_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cli/camera_commands.h"
#include "link/hex.h"
#include "link/line_trace.h"
#include "serial/comm.h"
#include "serial/end_signals.h"

namespace cli {

namespace {

// Whether the log's rows stand under their names (LogShapeProblem), read from its first line.
bool LogTakesRows(const std::string& path, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    std::string head(512, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    why = LogShapeProblem(head);
    return why.empty();
}

// Whether the shell's ">" could write the file: an existing file must be writable and no
// folder, a new one needs a folder it may be created in.
bool OutputWritable(const std::string& path, std::string& why) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            why = "cannot write " + path + ": " + std::strerror(EISDIR);
            return false;
        }
        if (access(path.c_str(), W_OK) == 0)
            return true;
        why = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    if (access(folder.c_str(), W_OK | X_OK) == 0)
        return true;
    why = "cannot create " + path + ": " + std::strerror(errno);
    return false;
}

}  // namespace

const char* ResultName(Result r) {
    switch (r) {
        case Result::kDone:
            return "ok";
        case Result::kRefused:
            return "refused";
        case Result::kNoCamera:
            return "no-camera";
        case Result::kLost:
            return "lost";
        case Result::kInterrupted:
            return "interrupted";
    }
    return "lost";
}

int StatusOf(Result r) {
    switch (r) {
        case Result::kDone:
            return kExitDone;
        case Result::kRefused:
            return kExitProblems;
        case Result::kNoCamera:
        case Result::kLost:
            return kExitNoCamera;
        case Result::kInterrupted:
            return 128 + serial::EndSignal();
    }
    return kExitNoCamera;
}

CameraRun::CameraRun(const Options& o, const serial::PortDevices& devices,
                     camlink::LineTrace* trace)
    : o_(o), port_(devices.Path(1)), trace_(trace), session_(devices, trace) {}

int CameraRun::Run() {
    InstallSignals();
    if (o_.command == "identify")
        return Identify();
    if (o_.command == "read")
        return Read();
    if (o_.command == "write")
        return Write();
    if (o_.command == "verify")
        return Verify();
    return Station();
}

void CameraRun::InstallSignals() {
    signals_ = std::make_unique<serial::QtEndSignals>([this](int) {
        if (!session_.Interrupted() && session_.FinishesFirst())
            Say(port_ + ": stopping; a camera being written is finished first");
        session_.Interrupt();
    });
}

std::string CameraRun::Where() const {
    return session_.CameraId().empty()
               ? port_
               : port_ + ": camera \"" + camlink::PrintableText(session_.CameraId()) + "\"";
}

Record CameraRun::NewRecord(const std::string& operation, const std::string& file) {
    Record r;
    r.time = IsoTime(std::chrono::system_clock::now());
    r.port = port_;
    r.operation = operation;
    r.file = file;
    if (!file.empty())
        r.path = std::filesystem::absolute(file).lexically_normal().string();
    // Of the file read; a read's file has its checksum once it is written.
    if (!file_.bytes.empty())
        r.sha256 = Sha256Hex(file_.bytes);
    return r;
}

bool CameraRun::Report(Record& r, Result result, std::chrono::steady_clock::time_point start) {
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.camera = session_.CameraId();
    if (r.result.empty())
        r.result = ResultName(result);
    // The row first: a standard output nobody reads any more never costs the log a row.
    bool logged = true;
    if (std::string why; !o_.log.empty() && !AppendToFile(o_.log, CsvRow(r), &why)) {
        Error(o_.log, "cannot append the log row: " + why);
        log_failed_ = true;
        logged = false;
    }
    if (o_.json) {
        std::fputs(JsonObject(r).c_str(), stdout);
        std::fflush(stdout);
    }
    return logged;
}

Result CameraRun::Connect(Record& record, std::chrono::milliseconds wait) {
    const auto start = std::chrono::steady_clock::now();
    const Result r = session_.Connect(wait);
    if (r == Result::kDone)
        return r;
    record.message = session_.Problem();
    record.step = "connect";
    Error(port_, session_.Problem());
    Report(record, r, start);
    return r;
}

void CameraRun::TraceCopy(const std::string& what, const std::string& file,
                          const std::string& how) {
    if (trace_ != nullptr)
        trace_->Copy(what, file, how);
}

int CameraRun::Identify() {
    Record record = NewRecord("identify", {});
    const auto start = std::chrono::steady_clock::now();
    if (const Result r = Connect(record, kConnectWait); r != Result::kDone)
        return StatusOf(r);
    if (!o_.json)
        std::printf("%s\n", camlink::PrintableText(session_.CameraId()).c_str());
    return Report(record, Result::kDone, start) ? kExitDone : kExitFileError;
}

int CheckOutputs(const Options& o) {
    // A log that cannot take a row is said before the camera is touched: a camera written
    // and not recorded would look to a script as if nothing had happened.
    if (!o.log.empty()) {
        std::string why;
        if (!AppendToFile(o.log, {}, &why) || !LogTakesRows(o.log, why)) {
            Error(o.log, "cannot append to the log: " + why + "; the camera was not touched");
            return kExitFileError;
        }
    }
    // A read whose file cannot be written is refused before the camera is read.
    if (std::string why; !o.output.empty() && !OutputWritable(o.output, why)) {
        Error({}, why + "; the camera was not read");
        return kExitFileError;
    }
    return kExitDone;
}

int RunCameraCommand(const Options& options, const serial::PortDevices& devices,
                     camlink::LineTrace* trace) {
    CameraRun run(options, devices, trace);
    return run.Run();
}

}  // namespace cli
