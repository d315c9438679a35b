// Starting the programs under measurement as child processes, reading what the kernel counts
// for them, and stopping them by pid.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ChildOptions {
    std::vector<std::string> args;  // args[0] is the program's path
    std::vector<std::string> env;   // NAME=value, added to this process's environment
    int stdin_fd = -1;              // -1: /dev/null
    int stdout_fd = -1;             // -1: /dev/null
    int stderr_fd = -1;             // -1: this process's standard error
};

// Starts the program; the child gets SIGTERM if this process dies first. Throws
// std::runtime_error when it cannot be started.
pid_t StartChild(const ChildOptions& options);

// SIGTERM, then SIGKILL if it has not ended within a second; reaps it.
void StopChild(pid_t pid);

// CPU time the kernel has charged to the process, all its threads together (utime + stime).
double CpuSeconds(pid_t pid);

// Times the process's threads were put on a CPU, all threads together; each is a wake-up.
std::uint64_t Wakeups(pid_t pid);

// A field of /proc/<pid>/status in kiB, such as "VmHWM"; -1 when it cannot be read.
long StatusKib(pid_t pid, const std::string& field);

}  // namespace bench
