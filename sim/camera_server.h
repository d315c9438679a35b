// Runs the virtual camera on a file descriptor in a thread of its own and records the line
// traffic, so that tests in any folder can put a camera behind a serial path and look at what
// the tool sent. Every accessor is thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/line_trace.h"
#include "sim/camera.h"

namespace sim {

class Replay;

struct ServerOptions {
    std::string id = kDefaultId;
    // Quiet time after which a frame that has begun is given up.
    std::chrono::milliseconds frame_timeout{500};
    // Runs on the camera before serving starts: initial settings and faults.
    std::function<void(Camera&)> prepare;
    // Records the line from the camera's side (camsim --verbose); the caller keeps it.
    camlink::LineTrace* trace = nullptr;
    // A recorded session the camera plays (camsim --replay); the caller keeps it. Once it has
    // left the recording strictly, the line's other descriptor is let go, so that the tool
    // closing the line ends serving.
    Replay* replay = nullptr;
    // Bytes each direction's record keeps at least (Received(), Sent()); at most twice that.
    std::size_t recorded_bytes = 64 * 1024;
    // Called on the server thread when serving ends by itself (the camera hung up, or the
    // line failed); not called for Stop().
    std::function<void()> on_end;
};

class CameraServer {
  public:
    // Serves the camera on `fd`, which the server takes over. `held_fd`, unless -1, is another
    // descriptor of the same line that stays open while serving and is closed with the line.
    CameraServer(int fd, int held_fd, ServerOptions options = {});
    virtual ~CameraServer();
    CameraServer(const CameraServer&) = delete;
    CameraServer& operator=(const CameraServer&) = delete;

    // Ends serving and joins the thread. The line stays open until destruction.
    void Stop();
    // A jig: cameras take turns on the line. While it is empty, what the tool sends is lost,
    // or, `held`, waits in the line (the adapter's handshake holds it back while no camera
    // drives it) and all of it reaches the next camera. A camera that hangs up (the fault
    // knobs) stays on the jig answering nothing, its cable come loose, instead of closing the
    // line.
    void SetEmpty(bool empty, bool held = false);
    // Puts a new camera on the line: `id`, its state and faults as `prepare` sets them.
    void PutCamera(const std::string& id, const std::function<void(Camera&)>& prepare);
    // Closes the line now, as the hang-up fault does; the tool's side sees a hang-up.
    void HangUp();
    bool Serving() const { return serving_; }

    // The bytes received from the tool and sent to it, in line order: all of them since the
    // last ClearRecords() as long as that is no more than ServerOptions::recorded_bytes.
    std::vector<std::uint8_t> Received() const;
    std::vector<std::uint8_t> Sent() const;
    // Command payloads and block frames received with a matching CRC, in order (the newest,
    // see Camera::commands()).
    std::vector<Payload> Commands() const;
    std::vector<Block> Blocks() const;
    void ClearRecords();

    // Waits until `pred` holds or the timeout passes; `pred` is tested again after every
    // change of the records or of the serving state, without the server's lock held.
    bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) const;
    bool WaitForCommands(std::size_t n, std::chrono::milliseconds timeout) const;

    // Runs f(camera) under the server's lock and returns its result: the way to read and
    // change settings, memories and fault knobs. Return values, not references.
    template <typename F>
    auto Access(F&& f) {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(camera_);
    }
    template <typename F>
    auto Access(F&& f) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(static_cast<const Camera&>(camera_));
    }

  private:
    void Run();
    // Carries out the camera's answers; false when serving is to end.
    bool Perform(const std::vector<Action>& actions);
    struct LineTiming {
        int pace_baud = 0;
        std::chrono::milliseconds adapter_latency{0};
    };
    // Puts the camera's bytes on the line at its pace, through the adapter's buffer when it
    // has one; false when serving is to end.
    bool Write(const std::vector<std::uint8_t>& bytes, const LineTiming& timing);
    // The bytes the adapter holds, passed on when they are due.
    bool PassHeldOn();
    // Writes bytes to the line now (and records them); false when serving is to end.
    bool Emit(const std::uint8_t* bytes, std::size_t count);
    // n bytes from the tool have been read: on a paced line they are received only once
    // their byte times have passed.
    void ArrivedPaced(std::size_t n);
    // Waits for the wake-up pipe; true when it fired (stop or hang-up requested).
    bool Sleep(std::chrono::nanoseconds d) const;
    void Changed();
    void CloseLine();

    ServerOptions options_;
    int line_fd_;
    int held_fd_;
    int wake_read_ = -1;
    int wake_write_ = -1;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::uint64_t generation_ = 0;
    Camera camera_;
    std::vector<std::uint8_t> received_;
    std::vector<std::uint8_t> sent_;

    std::chrono::steady_clock::time_point line_free_at_;  // end of the last paced byte
    std::chrono::steady_clock::time_point received_at_;   // the tool's last byte, paced
    std::vector<std::uint8_t> held_;                  // in the adapter's buffer, not yet passed on
    std::chrono::steady_clock::time_point held_due_;  // when the adapter passes them on
    std::atomic<bool> stop_{false};
    std::atomic<bool> hangup_requested_{false};
    std::atomic<bool> serving_{true};
    std::atomic<bool> empty_{false};
    std::atomic<bool> line_held_{false};
    std::atomic<bool> jig_{false};
    std::thread thread_;
};

}  // namespace sim
