// What the real program costs while it sits connected and idle: its CPU time over a span of
// idle seconds (nothing should poll, so it should stay near zero), how often its threads woke,
// and its peak memory.
//
//   idle_cpu BIN_DIR [--seconds N] [--program NAME]
//
// Starts BIN_DIR/camsim --pty --verbose and BIN_DIR/camadjust (offscreen) on its line, waits
// until camsim's log shows the tool's first read answered and the line quiet, then measures
// from outside through /proc. Both are stopped by pid.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "bench/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The link is taken as idle once camsim has sent a reply frame and nothing has crossed the line
// for this long; a program that takes longer than the limit to get there has failed.
constexpr milliseconds kQuietBeforeIdle{1000};
constexpr milliseconds kIdleLimit{20000};

// Reads camsim's log line by line.
class LogReader {
  public:
    explicit LogReader(int fd) : fd_(fd) {}

    // Waits up to `timeout` for a line; false when none came in time.
    bool Next(milliseconds timeout, std::string& line) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return true;
            }
            const auto left =
                std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0)
                continue;
            char chunk[512];
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0)
                throw std::runtime_error("camsim ended");
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

  private:
    int fd_;
    std::string buffer_;
};

bool Alive(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

struct Figures {
    double cpu_seconds = 0;
    unsigned long long wakeups = 0;
    int line_chunks = 0;  // pieces of line traffic camsim logged while the tool was idle
    long peak_kib = 0;
};

Figures Measure(const std::string& bin, const std::string& program, int seconds) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    bench::ChildOptions camsim_options;
    camsim_options.args = {bin + "/camsim", "--pty", "--verbose"};
    camsim_options.stdout_fd = out[1];
    camsim_options.stderr_fd = err[1];
    const pid_t camsim = bench::StartChild(camsim_options);
    close(out[1]);
    close(err[1]);

    pid_t tool = -1;
    auto stop_all = [&] {
        if (tool > 0)
            bench::StopChild(tool);
        bench::StopChild(camsim);
        close(out[0]);
        close(err[0]);
    };
    try {
        std::string path;
        if (!LogReader(out[0]).Next(milliseconds(5000), path) || path.empty()) {
            throw std::runtime_error("camsim printed no line path");
        }

        bench::ChildOptions tool_options;
        tool_options.args = {bin + "/" + program};
        tool_options.env = {"QT_QPA_PLATFORM=offscreen", "CAMADJ_COM1=" + path};
        const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        tool_options.stderr_fd = null_fd;
        tool = bench::StartChild(tool_options);
        close(null_fd);

        LogReader log(err[0]);
        std::string line;
        bool replied = false;
        const auto limit = Clock::now() + kIdleLimit;
        for (;;) {
            if (Clock::now() > limit)
                throw std::runtime_error(program + " never became idle");
            if (!Alive(tool))
                throw std::runtime_error(program + " ended before it was idle");
            if (log.Next(kQuietBeforeIdle, line)) {
                if (line.find("from camera  02") != std::string::npos)
                    replied = true;
            } else if (replied) {
                break;
            }
        }

        Figures f;
        const double cpu_before = bench::CpuSeconds(tool);
        const unsigned long long wakeups_before = bench::Wakeups(tool);
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        for (auto now = Clock::now(); now < end; now = Clock::now()) {
            if (log.Next(std::chrono::duration_cast<milliseconds>(end - now), line)) {
                ++f.line_chunks;
            }
        }
        if (!Alive(tool))
            throw std::runtime_error(program + " ended while idle");
        f.cpu_seconds = bench::CpuSeconds(tool) - cpu_before;
        f.wakeups = bench::Wakeups(tool) - wakeups_before;
        f.peak_kib = bench::StatusKib(tool, "VmHWM");
        stop_all();
        return f;
    } catch (...) {
        stop_all();
        throw;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BIN_DIR [--seconds N] [--program NAME]\n", argv[0]);
        return 2;
    }
    const std::string bin = argv[1];
    int seconds = 10;
    std::string program = "camadjust";
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--program") == 0)
            program = argv[i + 1];
    }
    try {
        const Figures f = Measure(bin, program, seconds);
        std::printf("%s connected and idle for %d s against camsim --pty\n", program.c_str(),
                    seconds);
        std::printf("idle_cpu_seconds %.3f\n", f.cpu_seconds);
        std::printf("idle_wakeups %llu\n", f.wakeups);
        std::printf("idle_line_chunks %d\n", f.line_chunks);
        std::printf("peak_memory_kib %ld\n", f.peak_kib);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "idle_cpu: %s\n", e.what());
        return 1;
    }
    return 0;
}
