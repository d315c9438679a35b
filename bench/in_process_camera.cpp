#include "bench/in_process_camera.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

std::set<pid_t> Threads() {
    std::set<pid_t> tids;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return tids;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            tids.insert(static_cast<pid_t>(std::atoi(entry->d_name)));
    }
    closedir(dir);
    return tids;
}

}  // namespace

InProcessCamera::InProcessCamera() {
    // The camera's thread is the one its construction adds: nothing else in this process
    // starts threads meanwhile.
    const std::set<pid_t> before = Threads();
    camera_ = std::make_unique<sim::PtyCamera>();
    for (pid_t tid : Threads()) {
        if (!before.contains(tid))
            tid_ = tid;
    }
    if (tid_ < 0)
        throw std::runtime_error("the camera's thread was not found");
}

Usage InProcessCamera::ThreadUsage() const {
    const std::string task = "/proc/self/task/" + std::to_string(tid_);
    Usage u;
    // The first field of schedstat is the thread's time on a CPU in nanoseconds.
    std::ifstream schedstat(task + "/schedstat");
    unsigned long long ns = 0;
    schedstat >> ns;
    u.cpu_seconds = static_cast<double>(ns) * 1e-9;
    std::ifstream status(task + "/status");
    const std::string field = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            u.wakeups = std::strtol(line.c_str() + field.size(), nullptr, 10);
    }
    return u;
}

}  // namespace bench
