// What one timed run of exchanges measured, and the clocks it was read from.
#pragma once

#include <time.h>

#include <functional>
#include <string>
#include <utility>

namespace bench {

struct Measurement {
    int exchanges = 0;
    double wall_seconds = 0;        // from the end of the warm-up to the end of the last exchange
    double cpu_seconds = 0;         // the whole process's CPU time over the same span
    double camera_cpu_seconds = 0;  // the part of it the in-process camera used
    std::string failure;            // empty when every exchange went through

    double Rate() const { return wall_seconds > 0 ? exchanges / wall_seconds : 0; }
};

inline double Seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The clocks read together at both ends of the timed span. `camera_cpu` reads the CPU time
// of the camera's thread, so that the tool's own share can be told apart.
class Span {
  public:
    explicit Span(std::function<double()> camera_cpu) : camera_cpu_(std::move(camera_cpu)) {}
    void Start() {
        wall_ = Seconds(CLOCK_MONOTONIC);
        cpu_ = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        camera_ = camera_cpu_();
    }
    void Stop(Measurement& m) const {
        m.wall_seconds = Seconds(CLOCK_MONOTONIC) - wall_;
        m.cpu_seconds = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_;
        m.camera_cpu_seconds = camera_cpu_() - camera_;
    }

  private:
    std::function<double()> camera_cpu_;
    double wall_ = 0;
    double cpu_ = 0;
    double camera_ = 0;
};

}  // namespace bench
