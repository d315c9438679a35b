// station: camera after camera on one port, each written (and verified when asked) once and
// logged, waiting in between for the camera to go and the next to come.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cli/camera_run.h"
#include "link/hex.h"
#include "serial/end_signals.h"

namespace cli {

namespace {

using std::chrono::milliseconds;

// Presence. Whether the camera on the jig is still there is asked every 250 ms, and one
// question unanswered means it has gone: a swap with a gap of 0.5 s or more is always seen,
// although every camera of a model answers the same identification. While the jig is empty
// the question is asked every 50 ms, so a camera is served as soon as it is plugged in; its
// answer may come late, in the time of a later question, and still counts.
constexpr milliseconds kStayPeriod{250};
constexpr milliseconds kArrivalPeriod{50};
// A port that cannot be opened is tried again this often (an adapter being plugged in).
constexpr milliseconds kReopenPeriod{250};
// A camera that has just come has answers to earlier questions on their way (ENQs the line
// held while the jig was empty reach it together): they are dropped until the line has been
// quiet this long, before the camera's first command.
constexpr milliseconds kQuietBeforeCommands{50};
constexpr milliseconds kLongestSettle{3000};
// A serial number longer than this is cut: standard input never fills the memory.
constexpr std::size_t kLongestSerial = 256;

std::string Trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

// The next camera's serial number: the next line of standard input that is not blank (a
// barcode scanner types the number and Return). Asked for on a terminal only. A signal ends
// the wait at once.
CameraRun::SerialInput CameraRun::ReadSerial(int camera, std::string& serial) {
    if (isatty(STDIN_FILENO) != 0)
        std::fprintf(stderr, "camadjust-cli: %s: serial number of camera %d: ", port_.c_str(),
                     camera);
    for (;;) {
        if (const std::size_t end = stdin_pending_.find('\n');
            end != std::string::npos || stdin_ended_) {
            serial = Trimmed(stdin_pending_.substr(0, std::min(end, kLongestSerial)));
            stdin_pending_.erase(0, end == std::string::npos ? end : end + 1);
            if (!serial.empty())
                return SerialInput::kLine;
            if (stdin_ended_ && stdin_pending_.empty())
                return SerialInput::kEnded;
            continue;
        }
        if (TakeStdin(-1) == StdinRead::kInterrupted)
            return SerialInput::kInterrupted;
    }
}

CameraRun::StdinRead CameraRun::TakeStdin(int wait_ms) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {serial::EndSignalDescriptor(), POLLIN, 0}};
    const int ready = poll(fds, fds[1].fd < 0 ? 1 : 2, wait_ms);
    if (serial::EndSignal() != 0)
        return StdinRead::kInterrupted;
    if (ready < 0 && errno == EINTR)
        return StdinRead::kNothing;
    if (ready == 0)
        return StdinRead::kNothing;
    char bytes[256];
    const ssize_t n = ready < 0 ? -1 : read(STDIN_FILENO, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return StdinRead::kNothing;
    if (n <= 0) {
        stdin_ended_ = true;
    } else {
        stdin_pending_.append(bytes, static_cast<std::size_t>(n));
        if (stdin_pending_.find('\n') == std::string::npos &&
            stdin_pending_.size() > kLongestSerial)
            stdin_pending_.resize(kLongestSerial);
    }
    return StdinRead::kTaken;
}

// The serial numbers have ended already (a file or a pipe of them at its end, nothing but
// blank lines left): the station ends once the camera is served, as at its --count.
bool CameraRun::SerialsEnded() {
    const auto blank = [this] {
        return stdin_pending_.find_first_not_of(" \t\r\n") == std::string::npos;
    };
    // Read only until a number shows: what comes after it waits for its camera.
    while (!stdin_ended_ && blank()) {
        stdin_pending_.clear();
        if (TakeStdin(0) != StdinRead::kTaken)
            break;
    }
    return stdin_ended_ && blank();
}

Result CameraRun::Poll(bool staying) {
    const milliseconds period = staying ? kStayPeriod : kArrivalPeriod;
    const auto start = std::chrono::steady_clock::now();
    // A camera that left the jig with the handshake's line down leaves questions unsent: they
    // are dropped, not delivered to the next camera. While one answers, nothing is held back,
    // and the last acknowledgement of a copy still leaves.
    const Result r = session_.Connect(period, !last_poll_answered_);
    last_poll_answered_ = r == Result::kDone;
    if (r == Result::kInterrupted)
        return r;
    if (session_.TakeLineGone()) {
        // The port cannot be opened: said once, and again when the reason changes.
        if (session_.Problem() != setup_problem_) {
            setup_problem_ = session_.Problem();
            Error(port_, setup_problem_ + "; trying again");
        }
        return session_.Pause(kReopenPeriod) == Result::kInterrupted ? Result::kInterrupted
                                                                     : Result::kNoCamera;
    }
    setup_problem_.clear();
    const auto rest =
        period - std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    if ((r == Result::kDone) == staying && rest.count() > 0 &&
        session_.Pause(rest) == Result::kInterrupted)
        return Result::kInterrupted;
    return r;
}

// The camera on the jig has gone: a question went unanswered, its line hung up, or the
// line's CTS fell (a real adapter: the camera drives it). False when interrupted.
bool CameraRun::WaitUntilGone() {
    for (;;) {
        if (!session_.FarEndPresent())
            return true;
        const Result r = Poll(true);
        if (r == Result::kInterrupted)
            return false;
        if (r != Result::kDone)
            return true;
    }
}

int CameraRun::Station() {
    if (!LoadFileImage(o_, true, file_))
        return kExitFileError;
    const std::string operation = o_.verify ? "write+verify" : "write";
    const auto began = std::chrono::steady_clock::now();
    StationTally tally;
    for (const char* result : {"ok", "refused", "mismatch", "no-camera", "lost", "interrupted"})
        tally.results.emplace_back(result, 0);
    int failed = 0;
    bool input_ended = false;
    Result last = Result::kDone;
    while (!session_.Interrupted() && (o_.count == 0 || tally.cameras < o_.count)) {
        const int number = tally.cameras + 1;
        std::string serial;
        if (o_.serial) {
            const SerialInput got = ReadSerial(number, serial);
            if (got == SerialInput::kInterrupted)
                break;
            if (got == SerialInput::kEnded) {
                Say(port_ + ": no more serial numbers on standard input");
                input_ended = true;
                break;
            }
        }
        Say(port_ + ": waiting for a camera");
        // A camera answers.
        Result r = Result::kNoCamera;
        while (r != Result::kDone && r != Result::kInterrupted)
            r = Poll(false);
        if (r == Result::kInterrupted)
            break;
        // Its answers to earlier questions are dropped, then it is asked once more: that
        // answer is the one its copy starts from.
        if (session_.Settle(kQuietBeforeCommands, kLongestSettle) == Result::kInterrupted)
            break;

        Record record = NewRecord(operation, o_.args[0]);
        record.number = number;
        record.serial = serial;
        record.has_serial = o_.serial;
        const auto start = std::chrono::steady_clock::now();
        r = session_.Connect(kConnectWait);
        if (r == Result::kInterrupted)
            break;
        if (r == Result::kDone) {
            Say(port_ + ": camera \"" + camlink::PrintableText(session_.CameraId()) + "\" (" +
                std::to_string(number) + (serial.empty() ? "" : ", serial " + serial) + ")");
            r = WriteCamera(record, o_.verify);
        } else {
            record.message = session_.Problem();
            record.step = "connect";
            Error(port_, "the camera went before it was written: " + session_.Problem());
        }
        last = r;
        failed += r != Result::kDone;
        const bool logged = Report(record, r, start);
        tally.Add(record.result);
        if (!logged)
            break;
        if (r == Result::kInterrupted || (o_.count != 0 && tally.cameras == o_.count))
            break;
        if (o_.serial && SerialsEnded()) {
            Say(port_ + ": no more serial numbers on standard input");
            input_ended = true;
            break;
        }

        // That camera goes away: it stops answering, or its line goes with it (a device that
        // hangs up or can no longer be opened). A camera just reset may be silent while it
        // starts: it is given as long to answer again as a verify gives it.
        Say(port_ + ": " + (r == Result::kDone ? "done" : "failed") +
            "; waiting for the camera to go");
        session_.TakeLineGone();
        if (r == Result::kDone && !o_.verify && !o_.lines &&
            session_.Connect(kAfterResetWait) == Result::kInterrupted)
            break;
        last_poll_answered_ = true;
        if (!WaitUntilGone())
            break;
        session_.TakeLineGone();
    }
    session_.Close();
    Say(port_ + ": station ends: " + std::to_string(tally.cameras) + " camera" +
        (tally.cameras == 1 ? "" : "s") + ", " + std::to_string(failed) + " failed");
    tally.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::fputs(StationSummary(tally, o_.json).c_str(), stdout);
    std::fflush(stdout);
    if (log_failed_)
        return kExitFileError;
    if (last == Result::kInterrupted)
        return StatusOf(last);
    if (failed > 0)
        return kExitProblems;
    // Ended by a signal, or by the end of the serial numbers, before any camera was served:
    // nothing was done.
    if (tally.cameras == 0 && serial::EndSignal() != 0)
        return 128 + serial::EndSignal();
    if (tally.cameras == 0 && input_ended)
        return kExitNoCamera;
    return kExitDone;
}

}  // namespace cli
