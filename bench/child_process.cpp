/*
 * Starts benchmark children with fork and execv, and reads what the kernel counts for them from
 * /proc: CPU ticks from stat, run counts from each thread's schedstat, and one kiB field from
 * status. Every reader takes its file whole through ReadFile, so a file that cannot be opened
 * gives empty text, which CpuSeconds and StatusKib turn into -1 and Wakeups into nothing added.
 * StopChild reaps the child, so its /proc entries must be read before that.
 */
#include "bench/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace bench {

namespace {

// A file that cannot be opened yields an empty string rather than an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A negative `from` means /dev/null opened with `flags`; if that open fails too, `to` keeps what
// the child inherited.
void Redirect(int from, int to, int flags) {
    if (from < 0)
        from = open("/dev/null", flags);
    if (from >= 0 && from != to)
        dup2(from, to);
}

}  // namespace

// `args` must hold at least the program's path, since argv[0] is what execv runs.
pid_t StartChild(const ChildOptions& options) {
    std::vector<char*> argv;
    for (const std::string& a : options.args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before prctl took effect would never send the signal; a changed
        // parent pid shows this, so the child ends with 127.
        if (getppid() != parent)
            _exit(127);
        Redirect(options.stdin_fd, STDIN_FILENO, O_RDONLY);
        Redirect(options.stdout_fd, STDOUT_FILENO, O_WRONLY);
        // Unlike the other two streams, standard error stays inherited when no descriptor is
        // given.
        if (options.stderr_fd >= 0)
            Redirect(options.stderr_fd, STDERR_FILENO, O_WRONLY);
        for (const std::string& e : options.env)
            putenv(const_cast<char*>(e.c_str()));
        execv(argv[0], argv.data());
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    return pid;
}

// Polls every 10 ms; a waitpid error, such as a pid that is not a child, also ends the loop.
void StopChild(pid_t pid) {
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

double CpuSeconds(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name in parentheses may hold blanks; the fields count from after it.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skipping ") " makes the stream start at field 3; for example, 250 ticks at 100 ticks a
    // second give 2.5 s.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    // Fields 3 to 13 come before utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i)
        fields >> field;
    fields >> utime >> stime;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::uint64_t Wakeups(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr)
        return 0;
    std::uint64_t total = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        // schedstat: time on a CPU, time waiting for one, and the number of times run.
        std::istringstream fields(ReadFile(tasks + "/" + entry->d_name + "/schedstat"));
        std::uint64_t on_cpu = 0;
        std::uint64_t waiting = 0;
        std::uint64_t runs = 0;
        if (fields >> on_cpu >> waiting >> runs)
            total += runs;
    }
    closedir(dir);
    return total;
}

long StatusKib(pid_t pid, const std::string& field) {
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        // A prefix test on "NAME:"; strtol skips the blanks after the colon and stops before "
        // kB", so "VmHWM:   5120 kB" gives 5120.
        if (line.rfind(field + ":", 0) == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return -1;
}

}  // namespace bench
