// What one timed run of exchanges measured, and the clocks and counters it was read from.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// What the kernel has counted for a thread or a process: CPU time, and wake-ups (the times it
// blocked and was woken again, its voluntary context switches).
struct Usage {
    double cpu_seconds = 0;
    long wakeups = 0;
};

struct Measurement {
    int exchanges = 0;
    double wall_seconds = 0;  // from the end of the warm-up to the end of the last exchange
    Usage process;            // the whole process over the same span
    Usage camera;             // the part of it the in-process camera's thread took
    std::string failure;      // empty when every exchange went through

    double Rate() const { return wall_seconds > 0 ? exchanges / wall_seconds : 0; }
    // Per exchange, the client's side alone.
    double ClientCpu() const { return (process.cpu_seconds - camera.cpu_seconds) / exchanges; }
    double ClientWakeups() const {
        return static_cast<double>(process.wakeups - camera.wakeups) / exchanges;
    }
};

// The median of the rounds' figures, printed beside the best: on a loaded machine one lucky
// round makes the best, and the median says what is usual.
inline double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline double Seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline Usage ProcessUsage() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return {Seconds(CLOCK_PROCESS_CPUTIME_ID), r.ru_nvcsw};
}

// The clocks read together at both ends of the timed span. `camera` reads the usage of the
// camera's thread, so that the client's own share can be told apart.
class Span {
  public:
    explicit Span(std::function<Usage()> camera) : camera_(std::move(camera)) {}
    void Start() {
        wall_ = Seconds(CLOCK_MONOTONIC);
        process_ = ProcessUsage();
        camera_start_ = camera_();
    }
    void Stop(Measurement& m) const {
        m.wall_seconds = Seconds(CLOCK_MONOTONIC) - wall_;
        m.process = Since(process_, ProcessUsage());
        m.camera = Since(camera_start_, camera_());
    }

  private:
    static Usage Since(const Usage& start, const Usage& now) {
        return {now.cpu_seconds - start.cpu_seconds, now.wakeups - start.wakeups};
    }

    std::function<Usage()> camera_;
    double wall_ = 0;
    Usage process_;
    Usage camera_start_;
};

}  // namespace bench
