// station: camera after camera on one port, each written (and verified when asked) once and
// logged, waiting in between for the camera to go and the next to come.
#include <cstdio>

#include "cli/camera_run.h"
#include "link/hex.h"

namespace cli {

namespace {

using std::chrono::milliseconds;

// A station asks whether a camera is there once a second and takes it for gone when three
// questions in a row go unanswered.
constexpr milliseconds kPollPeriod{1000};
constexpr int kPollsUnansweredForGone = 3;

}  // namespace

Result CameraRun::Poll(bool whole_period) {
    const auto start = std::chrono::steady_clock::now();
    const Result r = session_.Connect(kPollPeriod);
    if (r == Result::kInterrupted || (r == Result::kDone && !whole_period))
        return r;
    const auto rest = kPollPeriod - std::chrono::duration_cast<milliseconds>(
                                        std::chrono::steady_clock::now() - start);
    if (rest.count() > 0 && session_.Pause(rest) == Result::kInterrupted)
        return Result::kInterrupted;
    return r;
}

int CameraRun::Station() {
    if (!LoadFileImage(o_, true, file_))
        return kExitFileError;
    std::string why;
    if (!o_.log.empty() && !AppendToFile(o_.log, {}, &why)) {
        Error(o_.log, "cannot append to the log: " + why);
        return kExitFileError;
    }
    const std::string operation = o_.verify ? "write+verify" : "write";
    int served = 0;
    int failed = 0;
    while (!session_.Interrupted() && (o_.count == 0 || served < o_.count)) {
        std::fprintf(stderr, "camadjust-cli: %s: waiting for a camera\n", port_.c_str());
        // A camera answers.
        Result r = Result::kNoCamera;
        while (r != Result::kDone && r != Result::kInterrupted)
            r = Poll(false);
        if (r == Result::kInterrupted)
            break;

        session_.TakeLineGone();
        Record record = NewRecord(operation, o_.args[0]);
        const auto start = std::chrono::steady_clock::now();
        std::fprintf(stderr, "camadjust-cli: %s: camera \"%s\" (%d)\n", port_.c_str(),
                     camlink::PrintableText(session_.CameraId()).c_str(), served + 1);
        r = WriteCamera(record, o_.verify);
        ++served;
        failed += r != Result::kDone;
        if (!Report(record, r, start))
            break;
        if (o_.count != 0 && served == o_.count)
            break;

        // That camera goes away: it stops answering, or its line goes with it (a device that
        // hangs up or can no longer be opened). A camera just reset may be silent while it
        // starts: it is given as long to answer again as a verify gives it.
        std::fprintf(stderr, "camadjust-cli: %s: done; waiting for the camera to go\n",
                     port_.c_str());
        if (r == Result::kDone && !o_.verify && !o_.lines &&
            session_.Connect(kAfterResetWait) == Result::kInterrupted)
            break;
        for (int unanswered = 0;
             unanswered < kPollsUnansweredForGone && !session_.TakeLineGone();) {
            const Result poll = Poll(true);
            if (poll == Result::kInterrupted)
                break;
            unanswered = poll == Result::kDone ? 0 : unanswered + 1;
        }
        session_.TakeLineGone();
    }
    session_.Close();
    std::fprintf(stderr, "camadjust-cli: %s: station ends: %d camera%s, %d failed\n", port_.c_str(),
                 served, served == 1 ? "" : "s", failed);
    if (log_failed_)
        return kExitFileError;
    return failed > 0 ? kExitProblems : kExitDone;
}

}  // namespace cli
