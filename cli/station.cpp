// station: camera after camera on one port, each written (and verified when asked) once and
// logged, waiting in between for the camera to go and the next to come.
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

}  // namespace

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
    int served = 0;
    int failed = 0;
    Result last = Result::kDone;
    while (!session_.Interrupted() && (o_.count == 0 || served < o_.count)) {
        std::fprintf(stderr, "camadjust-cli: %s: waiting for a camera\n", port_.c_str());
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
        const auto start = std::chrono::steady_clock::now();
        r = session_.Connect(kConnectWait);
        if (r == Result::kInterrupted)
            break;
        if (r == Result::kDone) {
            std::fprintf(stderr, "camadjust-cli: %s: camera \"%s\" (%d)\n", port_.c_str(),
                         camlink::PrintableText(session_.CameraId()).c_str(), served + 1);
            writing_ = true;
            r = WriteCamera(record, o_.verify);
            writing_ = false;
        } else {
            record.message = session_.Problem();
            Error(port_, "the camera went before it was written: " + session_.Problem());
        }
        ++served;
        last = r;
        failed += r != Result::kDone;
        if (!Report(record, r, start))
            break;
        if (r == Result::kInterrupted || (o_.count != 0 && served == o_.count))
            break;

        // That camera goes away: it stops answering, or its line goes with it (a device that
        // hangs up or can no longer be opened). A camera just reset may be silent while it
        // starts: it is given as long to answer again as a verify gives it.
        std::fprintf(stderr, "camadjust-cli: %s: %s; waiting for the camera to go\n", port_.c_str(),
                     r == Result::kDone ? "done" : "failed");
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
    std::fprintf(stderr, "camadjust-cli: %s: station ends: %d camera%s, %d failed\n", port_.c_str(),
                 served, served == 1 ? "" : "s", failed);
    if (log_failed_)
        return kExitFileError;
    if (last == Result::kInterrupted)
        return StatusOf(last);
    if (failed > 0)
        return kExitProblems;
    // Ended by a signal before any camera was served: nothing was done.
    if (served == 0 && serial::EndSignal() != 0)
        return 128 + serial::EndSignal();
    return kExitDone;
}

}  // namespace cli
