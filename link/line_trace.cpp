/*
 * Carries line events from the threads that produce them to a trace file or descriptor. Push
 * stamps and queues each event under the mutex, and the writer thread in Run takes the queue in
 * batches, has the decoder turn them into text and passes it to Write, which rotates a regular
 * file once it nears half its size bound. With write_at_once there is no writer thread, and Push
 * describes and writes on the caller's thread while holding the mutex. Flush and the destructor
 * coordinate with the writer through queued_total_, written_total_ and stop_. A write failure sets
 * failed_ through Stop, and every later write is skipped.
 */
#include "link/line_trace.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "camadjust/version.h"
#include "link/output_file.h"

namespace camlink {

namespace {

// How long the writer gathers events after the first of a batch.
constexpr std::chrono::milliseconds kGather{5};
// How long a write waits for a full FIFO or terminal to take more before the trace stops.
constexpr int kFullOutputWaitMs = 2000;

// One line in English on the terminal, after the program's name, as the programs write theirs.
void Diagnostic(const std::string& line) {
    // program_invocation_short_name is the glibc name the program was started as, without its
    // directory.
    const std::string text = std::string(program_invocation_short_name) + ": " + line + "\n";
    std::fputs(text.c_str(), stderr);
}

// A second program's trace into the same file would tear both: the first one holds the file.
bool Lock(int fd, const std::string& path) {
    // LOCK_NB makes a lock already held fail at once with EWOULDBLOCK instead of waiting; that
    // case gets its own wording, any other error its strerror text.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    const std::string why =
        errno == EWOULDBLOCK ? "another program writes its line trace there" : std::strerror(errno);
    Diagnostic("cannot write the line trace to " + path + ": " + why + "; going on without it");
    return false;
}

bool IsSet(const char* variable) {
    // An unset, empty or "0" variable counts as off; any other value, "no" included, counts as on.
    return variable != nullptr && *variable != '\0' && std::strcmp(variable, "0") != 0;
}

}  // namespace

std::string IsoUtc(std::chrono::system_clock::time_point when) {
    // The whole seconds go through gmtime_r and strftime and the millisecond remainder is
    // appended: 1234567 ms since the epoch gives 1970-01-01T00:20:34.567Z.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms.count() % 1000));
    return text;
}

// The trace and its writer thread.

std::unique_ptr<LineTrace> LineTrace::OpenFile(const std::string& path, Options options) {
    std::string why;
    // O_APPEND only when appending; truncation waits until the lock below is held.
    const int fd = OpenOutputFile(path, options.append ? O_APPEND : 0, &why);
    if (fd < 0) {
        Diagnostic("cannot write the line trace to " + path + ": " + why + "; going on without it");
        return nullptr;
    }
    struct stat st {};
    // Only a regular file is locked, truncated and later rotated; a FIFO or terminal is written as
    // it is.
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Emptied only once it is ours, so a refused second program leaves the first one's lines.
    if (regular && (!Lock(fd, path) || (!options.append && ftruncate(fd, 0) != 0))) {
        close(fd);
        return nullptr;
    }
    // The trace owns the descriptor it opened and closes it in the destructor.
    return std::unique_ptr<LineTrace>(new LineTrace(fd, true, regular, path, std::move(options)));
}

std::unique_ptr<LineTrace> LineTrace::ToDescriptor(int fd, Options options) {
    // The descriptor stays the caller's (owns_fd false), and with rotates false the size bound is
    // never checked in Write.
    return std::unique_ptr<LineTrace>(new LineTrace(fd, false, false, {}, std::move(options)));
}

LineTrace::LineTrace(int fd, bool owns_fd, bool rotates, std::string path, Options options)
    : options_(std::move(options)),
      path_(std::move(path)),
      fd_(fd),
      owns_fd_(owns_fd),
      rotates_(rotates),
      start_(std::chrono::steady_clock::now()),
      start_wall_(std::chrono::system_clock::now()),
      decoder_(options_.words) {
    // The header is written on the constructing thread before the writer thread exists, so it
    // comes first in the file and needs no lock.
    Write(Header() + "\n");
    // The writer thread starts last, once every member it reads has been set.
    if (!options_.write_at_once)
        writer_ = std::thread([this] { Run(); });
}

std::string LineTrace::Header() const {
    // Program "camadjust-cli 0.2" and port "COM1" give "# camadjust-cli 0.2 line trace of COM1,
    // begun …; times in ms since then"; without a port the " of" part is left out.
    std::string header = "# " + options_.program + " line trace";
    if (!options_.port.empty())
        header += " of " + options_.port;
    return header + ", begun " + IsoUtc(start_wall_) + "; times in ms since then";
}

LineTrace::~LineTrace() {
    {
        // stop_ is set under the mutex so the writer's wait predicate cannot miss it; Run still
        // drains what is queued, since it returns only when it wakes to an empty queue.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    // With write_at_once there is no thread to join.
    if (writer_.joinable())
        writer_.join();
    if (owns_fd_ && fd_ >= 0)
        close(fd_);
}

double LineTrace::Now() const {
    // Milliseconds on the steady clock since construction, so stamps are unaffected by changes to
    // the system clock.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
        .count();
}

void LineTrace::Push(Entry entry) {
    if (options_.write_at_once) {
        // The mutex keeps callers on different threads from using the decoder and descriptor at
        // once.
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        Describe(entry, out);
        Write(out);
        return;
    }
    bool first;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A full queue drops the event rather than wait; dropped_ is the lifetime count for
        // Dropped(), dropped_unreported_ the count the next batch reports and resets.
        if (queue_.size() >= options_.queue_limit) {
            ++dropped_;
            ++dropped_unreported_;
            return;
        }
        // Only a push into an empty queue wakes the writer; while it gathers or writes a batch,
        // further pushes need no notify, as its wait predicates see a non-empty queue.
        first = queue_.empty();
        queue_.push_back(std::move(entry));
        ++queued_total_;
    }
    // The writer waits for the first event of a batch; the rest of it it gathers by itself.
    if (first)
        wake_.notify_one();
}

void LineTrace::Bytes(TraceDirection dir, const std::uint8_t* bytes, std::size_t n) {
    if (n == 0)
        return;
    // The bytes are copied into the entry, so the caller may reuse its buffer at once; a
    // zero-length read makes no entry.
    Push({Kind::kBytes, dir, nullptr, Now(), std::string(reinterpret_cast<const char*>(bytes), n)});
}

void LineTrace::Event(const char* topic, const std::string& text) {
    // The direction only fills the field; Describe ignores it for events.
    Push({Kind::kEvent, TraceDirection::kToCamera, topic, Now(), text});
}

void LineTrace::PortOpened(const std::string& port_label) {
    Event("port", port_label + kPortOpened);
}

void LineTrace::PortOpenFailed(const std::string& port_label, const std::string& why) {
    Event("port", port_label + " not opened: " + why);
}

void LineTrace::PortClosed(const std::string& port_label) {
    // The restart entry goes before the port's line, so a frame from the camera left half-received
    // is dropped in the trace first; Resend does the same.
    Restarted(TraceDirection::kFromCamera);
    Event("port", port_label + " closed");
}

void LineTrace::LineError(const std::string& port_label) {
    Event("port", kLineErrorOn + port_label + " (framing, parity, overrun or break)");
}

void LineTrace::HangUp(const std::string& port_label) {
    Event("port", port_label + kPortHungUp);
}

void LineTrace::Resend(const std::string& why) {
    Restarted(TraceDirection::kFromCamera);
    Event("link", "no reply within 10 s (" + why + ")" + kGoesOutOnceMore);
}

void LineTrace::GiveUp(const std::string& why) {
    Event("link", kGivingUp + why);
}

void LineTrace::Restarted(TraceDirection dir) {
    Push({Kind::kRestart, dir, nullptr, Now(), {}});
}

void LineTrace::Copy(const std::string& what, const std::string& file, const std::string& how) {
    Event("copy", what + " " + file + ": " + how);
}

std::uint64_t LineTrace::Dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

void LineTrace::Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Flush waits for the count queued when it was called, so later pushes do not prolong it; with
    // write_at_once both counts stay 0 and it returns at once.
    const std::uint64_t target = queued_total_;
    // A waiting flush cuts the writer's gathering pause short.
    ++flushes_waiting_;
    wake_.notify_one();
    drained_.wait(lock, [&] { return written_total_ >= target; });
    --flushes_waiting_;
}

void LineTrace::Run() {
    std::deque<Entry> batch;
    std::string out;
    for (;;) {
        std::uint64_t dropped = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            // The predicate let the wait end with an empty queue only on stop, so the thread ends
            // here.
            if (queue_.empty())
                return;
            // A moment for the rest of the exchange to come: one write, one wake-up, for all
            // of it; the lines still reach the file within a few milliseconds.
            wake_.wait_for(lock, kGather, [&] {
                // The pause ends early on stop, on a waiting Flush, or once the queue reaches half
                // its limit (4096 of the default 8192) so a busy line does not fill it up to
                // dropping.
                return stop_ || flushes_waiting_ > 0 || queue_.size() >= options_.queue_limit / 2;
            });
            // The swap takes the whole queue in one step and leaves the emptied batch as the new
            // queue.
            batch.swap(queue_);
            dropped = std::exchange(dropped_unreported_, 0);
        }
        // Decoding and writing happen outside the mutex, so producers keep pushing while the disk
        // is slow.
        out.clear();
        for (const Entry& e : batch)
            Describe(e, out);
        if (dropped > 0) {
            // The note on dropped events takes the batch's last stamp; the batch is not empty
            // here, because the queue was not.
            decoder_.Event(batch.back().ms, "trace",
                           std::to_string(dropped) + kEventsLeftOut +
                               ": the trace could not keep up with the line",
                           out);
        }
        Write(out);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Entries count as written even when Write failed, so Flush does not wait forever on a
            // stopped trace.
            written_total_ += batch.size();
        }
        // Every waiting Flush rechecks its own target.
        drained_.notify_all();
        batch.clear();
    }
}

void LineTrace::Describe(const Entry& e, std::string& out) {
    switch (e.kind) {
        case Kind::kBytes:
            decoder_.Bytes(e.ms, e.dir, reinterpret_cast<const std::uint8_t*>(e.data.data()),
                           e.data.size(), out);
            break;
        case Kind::kEvent:
            decoder_.Event(e.ms, e.topic, e.data, out);
            break;
        case Kind::kRestart:
            decoder_.Restart(e.dir, out);
            break;
    }
}

bool LineTrace::Write(const std::string& text) {
    // After a failure every write does nothing, so the trace stays stopped for the rest of the
    // run.
    if (failed_)
        return false;
    // A regular file rotates before text that would take it past half of size_limit (8 MiB of the
    // default 16 MiB). With written_ > 0, an empty file is not rotated even when one text alone
    // passes the half.
    if (rotates_ && written_ > 0 && written_ + text.size() > options_.size_limit / 2 && !Rotate())
        return false;
    if (!WriteAll(text))
        return false;
    written_ += text.size();
    return true;
}

bool LineTrace::WriteAll(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text on a pipe or terminal; the loop goes on from where
        // it stopped.
        const ssize_t n = write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // A FIFO or terminal opened without waiting is full: its reader gets a while.
            pollfd p{fd_, POLLOUT, 0};
            // poll waits up to 2 s for room; readiness or a signal retries the write, while a
            // timeout or any other poll error stops the trace.
            const int r = poll(&p, 1, kFullOutputWaitMs);
            if (r > 0 || (r < 0 && errno == EINTR))
                continue;
            Stop("its reader takes nothing more");
            return false;
        }
        // Zero bytes written counts as a failure too, which keeps the loop from spinning.
        if (n <= 0) {
            // EPIPE too: the FIFO's reader has gone (the programs ignore SIGPIPE).
            Stop(n < 0 ? std::strerror(errno) : "nothing written");
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The older half of the trace moves to FILE.1, so the two files hold at most the bound. The new
// FILE begins with the header again, and with where its times stand, so it can be read alone.
bool LineTrace::Rotate() {
    const std::string older = path_ + ".1";
    // rename replaces any FILE.1 from before; fd_ still refers to the moved file, so its lines end
    // up in FILE.1.
    if (rename(path_.c_str(), older.c_str()) != 0) {
        Stop(std::string("cannot move it to ") + older + ": " + std::strerror(errno));
        return false;
    }
    std::string why;
    // A new file at the path is opened truncated and locked afresh, since the lock held through
    // fd_ stays with the file now at FILE.1.
    const int fd = OpenOutputFile(path_, O_TRUNC, &why);
    if (fd < 0) {
        Stop("cannot begin it anew: " + why);
        return false;
    }
    // If another program locked the new file first, this trace stops rather than write into it.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        Stop("cannot begin it anew: another program writes its line trace there");
        return false;
    }
    // The old descriptor, and its lock on FILE.1, goes only once the new file is locked.
    close(fd_);
    fd_ = fd;
    // With written_ at 0, the continuation line's Write cannot rotate again.
    written_ = 0;
    const double ms = Now();
    // The rotation's wall time is the start plus the steady-clock elapsed time, so it agrees with
    // the ms stamps even after the system clock has moved.
    const auto wall = start_wall_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                        std::chrono::duration<double, std::milli>(ms));
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", ms);
    const std::string continued = Header() + "; this file from " + IsoUtc(wall) + " (" + at;
    // For example "…; this file from <UTC time> (8123.456 ms) on; the lines before are in FILE.1".
    return Write(continued + " ms) on; the lines before are in " + older + "\n");
}

void LineTrace::Stop(const std::string& why) {
    // Write checks failed_ before anything else, so each failure path that calls Stop reaches the
    // terminal once.
    failed_ = true;
    Diagnostic("line trace " + (path_.empty() ? std::string("output") : path_) + ": " + why +
               "; the trace stops here");
}

std::unique_ptr<LineTrace> OpenRequestedTrace(const std::string& option_file, bool option_append,
                                              const std::string& program, const std::string& port,
                                              const CommandWords* words) {
    const char* variable = std::getenv("CAMADJ_TRACE");
    // --trace comes before CAMADJ_TRACE; an empty variable, like an unset one, asks for no trace.
    const std::string file = !option_file.empty()  ? option_file
                             : variable != nullptr ? variable
                                                   : "";
    if (file.empty())
        return nullptr;
    return LineTrace::OpenFile(
        file, {.words = words,
               .program = program + " " + camadjust::kVersion,
               .port = port,
               .append = option_append || IsSet(std::getenv("CAMADJ_TRACE_APPEND"))});
}

}  // namespace camlink
