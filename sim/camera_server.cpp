// The server thread: waits on the line and on a wake-up pipe, feeds what arrives to the camera
// and carries out its answers, pacing bytes at the line rate when asked. A line without a
// listener (POLLHUP, EIO) is polled again at a gentle interval instead of spinning.
#include "sim/camera_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "sim/record.h"
#include "sim/replay.h"

namespace sim {

namespace {

// A paced line quiet for longer than this is idle: its next byte starts from now.
constexpr std::chrono::milliseconds kIdleLine{20};
// What a USB serial adapter's chip passes on at most at once: a USB packet of 64 bytes less
// its two status bytes.
constexpr std::size_t kAdapterPacket = 62;

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kLineDownRetry{50};
constexpr std::chrono::milliseconds kJigLook{5};

timespec ToTimespec(std::chrono::nanoseconds d) {
    if (d.count() < 0)
        d = std::chrono::nanoseconds{0};
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
    return {static_cast<time_t>(s.count()), static_cast<long>((d - s).count())};
}

}  // namespace

CameraServer::CameraServer(int fd, int held_fd, ServerOptions options)
    : options_(std::move(options)), line_fd_(fd), held_fd_(held_fd), camera_(options_.id) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "camera server wake-up pipe");
    }
    wake_read_ = pipe_fds[0];
    wake_write_ = pipe_fds[1];
    const int flags = fcntl(line_fd_, F_GETFL);
    if (flags >= 0)
        fcntl(line_fd_, F_SETFL, flags | O_NONBLOCK);
    if (options_.prepare)
        options_.prepare(camera_);
    thread_ = std::thread([this] { Run(); });
}

CameraServer::~CameraServer() {
    Stop();
    CloseLine();
    close(wake_read_);
    close(wake_write_);
}

void CameraServer::Stop() {
    stop_ = true;
    const char b = 's';
    (void)!write(wake_write_, &b, 1);
    if (thread_.joinable())
        thread_.join();
}

void CameraServer::SetEmpty(bool empty, bool held) {
    jig_ = true;
    line_held_ = held;
    empty_ = empty;
}

void CameraServer::PutCamera(const std::string& id, const std::function<void(Camera&)>& prepare) {
    std::lock_guard<std::mutex> lock(mutex_);
    camera_ = Camera(id);
    if (prepare)
        prepare(camera_);
    Changed();
}

void CameraServer::HangUp() {
    hangup_requested_ = true;
    const char b = 'h';
    (void)!write(wake_write_, &b, 1);
}

std::vector<std::uint8_t> CameraServer::Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::vector<std::uint8_t> CameraServer::Sent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
}

std::vector<Payload> CameraServer::Commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return camera_.commands();
}

std::vector<Block> CameraServer::Blocks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return camera_.blocks();
}

void CameraServer::ClearRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
    sent_.clear();
    camera_.ClearRecords();
}

bool CameraServer::WaitFor(const std::function<bool()>& pred,
                           std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const std::uint64_t seen = generation_;
        lock.unlock();
        if (pred())
            return true;
        lock.lock();
        if (!changed_.wait_until(lock, deadline, [&] { return generation_ != seen; })) {
            lock.unlock();
            return pred();
        }
    }
}

bool CameraServer::WaitForCommands(std::size_t n, std::chrono::milliseconds timeout) const {
    return WaitFor([&] { return Commands().size() >= n; }, timeout);
}

void CameraServer::Changed() {
    ++generation_;
    changed_.notify_all();
}

void CameraServer::Run() {
    std::vector<std::uint8_t> buffer(4096);
    bool ended_by_itself = false;
    Clock::time_point next_babble{};
    while (!stop_ && !hangup_requested_) {
        bool pending;
        bool babbling;
        std::chrono::milliseconds babble_period;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending = camera_.FramePending();
            babbling = camera_.Babbling();
            babble_period = camera_.faults().babble_period;
        }
        if (babbling && Clock::now() >= next_babble) {
            // A babbling camera's noise goes out on its own time, whatever the tool sends.
            std::vector<Action> noise;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                camera_.Babble(noise);
            }
            if (!Perform(noise))
                break;
            next_babble = Clock::now() + babble_period;
            continue;
        }
        // A jig with nobody on it and the line held: nothing is read, and whether a camera
        // has come is looked at again shortly.
        const bool holding = empty_ && line_held_;
        pollfd fds[2] = {{holding ? -1 : line_fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
        int timeout = holding   ? static_cast<int>(kJigLook.count())
                      : pending ? static_cast<int>(options_.frame_timeout.count())
                                : -1;
        if (babbling && !holding) {
            const auto until =
                std::chrono::ceil<std::chrono::milliseconds>(next_babble - Clock::now());
            timeout = static_cast<int>(std::max<long>(0, until.count()));
        }
        const int r = poll(fds, 2, timeout);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            ended_by_itself = true;
            break;
        }
        if (fds[1].revents != 0)
            break;

        std::vector<Action> actions;
        if (empty_ && (r == 0 || line_held_))
            continue;
        if (r == 0 && babbling) {
            continue;  // time for the next noise
        }
        if (r == 0) {
            if (options_.trace)
                options_.trace->Restarted(camlink::TraceDirection::kToCamera);
            std::lock_guard<std::mutex> lock(mutex_);
            camera_.AbandonFrame(actions);
        } else if (fds[0].revents & POLLNVAL) {
            ended_by_itself = true;
            break;
        } else {
            const ssize_t n =
                (fds[0].revents & POLLIN) ? read(line_fd_, buffer.data(), buffer.size()) : 0;
            if (n > 0 && empty_) {
                continue;  // nobody on the jig: the bytes are lost
            } else if (n > 0) {
                if (options_.trace)
                    options_.trace->Bytes(camlink::TraceDirection::kToCamera, buffer.data(),
                                          static_cast<std::size_t>(n));
                ArrivedPaced(static_cast<std::size_t>(n));
                std::lock_guard<std::mutex> lock(mutex_);
                AppendKeepingNewest(received_, buffer.begin(), buffer.begin() + n,
                                    options_.recorded_bytes);
                if (options_.replay != nullptr) {
                    options_.replay->Receive(buffer.data(), static_cast<std::size_t>(n), camera_,
                                             actions);
                    if (options_.replay->Silent() && held_fd_ >= 0) {
                        close(held_fd_);
                        held_fd_ = -1;
                    }
                } else {
                    camera_.Receive(buffer.data(), static_cast<std::size_t>(n), actions);
                }
                Changed();
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            } else if (n < 0 && errno != EIO) {
                ended_by_itself = true;
                break;
            } else if (options_.replay != nullptr && options_.replay->Silent()) {
                // The tool has closed the line on a replay that answers nothing any more.
                ended_by_itself = true;
                break;
            } else {
                // Nobody on the other side (POLLHUP, EIO, end of file): look again shortly.
                if (Sleep(kLineDownRetry))
                    break;
                continue;
            }
        }
        if (!Perform(actions)) {
            if (jig_ && hangup_requested_ && !stop_) {
                // The camera's cable came loose on the jig: the line stays, and the camera,
                // answering nothing, stays on the jig until it is taken off.
                hangup_requested_ = false;
                continue;
            }
            ended_by_itself = hangup_requested_ && !stop_;
            break;
        }
    }
    if (hangup_requested_) {
        CloseLine();
        ended_by_itself = !stop_;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        serving_ = false;
        Changed();
    }
    if (ended_by_itself && options_.on_end)
        options_.on_end();
}

void CameraServer::ArrivedPaced(std::size_t n) {
    int pace_baud;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pace_baud = camera_.faults().pace_baud;
    }
    if (pace_baud <= 0)
        return;
    // A pseudo-terminal hands over the tool's bytes at once; on a paced line they arrive one
    // byte time after another, and the camera cannot answer what it has not yet received.
    const std::chrono::nanoseconds byte_time{10'000'000'000LL / pace_baud};
    received_at_ = std::max(Clock::now(), received_at_) + byte_time * static_cast<long>(n);
}

bool CameraServer::Perform(const std::vector<Action>& actions) {
    LineTiming timing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        timing.pace_baud = camera_.faults().pace_baud;
        timing.adapter_latency = camera_.faults().adapter_latency;
    }
    if (timing.pace_baud > 0 && !actions.empty()) {
        if (Sleep(received_at_ - Clock::now()))
            return false;
        // The answer begins when the frame has arrived, however late this thread woke up.
        line_free_at_ = std::max(line_free_at_, received_at_);
    }
    for (const Action& a : actions) {
        switch (a.kind) {
            case Action::Kind::kSend:
                if (options_.trace) {
                    options_.trace->Bytes(camlink::TraceDirection::kFromCamera, a.bytes.data(),
                                          a.bytes.size());
                    // The tool's trace says the same when it gives up on the rest.
                    if (a.cut_short)
                        options_.trace->Restarted(camlink::TraceDirection::kFromCamera);
                }
                if (!Write(a.bytes, timing))
                    return false;
                break;
            case Action::Kind::kWait: {
                const auto until = Clock::now() + a.wait;
                // The adapter's timer runs on while the camera waits.
                if (!held_.empty() && held_due_ < until && !PassHeldOn())
                    return false;
                if (Sleep(until - Clock::now()))
                    return false;
                line_free_at_ = std::max(line_free_at_, Clock::now());
                break;
            }
            case Action::Kind::kHangUp:
                if (options_.trace)
                    options_.trace->Event("port", "the camera hangs up");
                held_.clear();
                hangup_requested_ = true;
                return false;
        }
    }
    return held_.empty() || PassHeldOn();
}

bool CameraServer::Write(const std::vector<std::uint8_t>& bytes, const LineTiming& timing) {
    if (timing.pace_baud <= 0 && timing.adapter_latency.count() <= 0)
        return Emit(bytes.data(), bytes.size());
    // 10 bits a byte: start bit, 8 data bits, stop bit. A paced byte reaches the other end
    // when its stop bit has gone, and the next one cannot start before that.
    const std::chrono::nanoseconds byte_time{
        timing.pace_baud > 0 ? 10'000'000'000LL / timing.pace_baud : 0};
    // Paced bytes follow each other, and what went before, without a gap however late a
    // wake-up was; only a line that has been idle starts afresh.
    if (Clock::now() - line_free_at_ > kIdleLine)
        line_free_at_ = Clock::now();
    for (const std::uint8_t byte : bytes) {
        Clock::time_point arrival = Clock::now();
        if (timing.pace_baud > 0) {
            arrival = line_free_at_ + byte_time;
            line_free_at_ = arrival;
        }
        if (timing.adapter_latency.count() <= 0) {
            if (Sleep(arrival - Clock::now()) || !Emit(&byte, 1))
                return false;
            continue;
        }
        // A USB serial adapter's chip keeps what the line brings in its buffer and passes it
        // on when a packet's worth waits or its latency timer, started by the first byte
        // waiting, runs out.
        if (!held_.empty() && held_due_ <= arrival && !PassHeldOn())
            return false;
        if (held_.empty())
            held_due_ = arrival + timing.adapter_latency;
        held_.push_back(byte);
        if (held_.size() == kAdapterPacket) {
            held_due_ = arrival;
            if (!PassHeldOn())
                return false;
        }
    }
    return true;
}

bool CameraServer::PassHeldOn() {
    if (Sleep(held_due_ - Clock::now()))
        return false;
    const std::vector<std::uint8_t> held = std::move(held_);
    held_.clear();
    return Emit(held.data(), held.size());
}

bool CameraServer::Emit(const std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = write(line_fd_, bytes + done, count - done);
        if (n > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            AppendKeepingNewest(sent_, bytes + done, bytes + done + n, options_.recorded_bytes);
            Changed();
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return true;  // nobody listening: the bytes are lost
        pollfd fds[2] = {{line_fd_, POLLOUT, 0}, {wake_read_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (fds[1].revents != 0)
            return false;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            return true;
    }
    return true;
}

bool CameraServer::Sleep(std::chrono::nanoseconds d) const {
    if (d.count() <= 0) {
        pollfd p{wake_read_, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }
    const auto deadline = Clock::now() + d;
    for (;;) {
        pollfd p{wake_read_, POLLIN, 0};
        const timespec ts = ToTimespec(deadline - Clock::now());
        const int r = ppoll(&p, 1, &ts, nullptr);
        if (r > 0)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

void CameraServer::CloseLine() {
    if (line_fd_ >= 0)
        close(line_fd_);
    if (held_fd_ >= 0)
        close(held_fd_);
    line_fd_ = -1;
    held_fd_ = -1;
}

}  // namespace sim
