// The watcher thread of TComm (see comm_watch.h).
//
// It waits with epoll on the port, edge-triggered, and on an eventfd through which Close,
// Write and the delivery of a notification wake it. Edge-triggered waiting reports bytes that
// arrived since the last wait, as the Windows driver does with its received-character event:
// bytes a handler left unread wake nobody until more bytes come, and the next notification
// then offers them all. So a port left readable by unread bytes cannot make the watcher spin,
// and an idle port costs a blocking wait with no time-out.
//
// A hang-up is the last notification: the watcher ends after posting it.
//
// One notification is in flight at a time: while a posted one waits to be handled, what the
// port brings is only noted (the port's edge, a hang-up), the error counters stay with the
// driver, and the next notification is made once the handler has returned. The handler's end
// wakes the watcher only when something was noted meanwhile; otherwise the watcher sleeps on
// until the port has more, so an exchange costs the watcher one wake-up, not two.
#include "serial/comm_watch.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <utility>

#include "serial/comm.h"
#include "serial/comm_posix.h"

namespace serial {

namespace {

constexpr std::uint16_t kFlagCts = 0x0008;
constexpr std::uint16_t kFlagDsr = 0x0010;
constexpr std::uint16_t kFlagRlsd = 0x0020;
constexpr std::uint16_t kFlagBreak = 0x0040;
constexpr std::uint16_t kFlagErr = 0x0080;
constexpr std::uint16_t kFlagRing = 0x0100;
constexpr std::uint16_t kModemFlags = kFlagCts | kFlagDsr | kFlagRlsd | kFlagRing;

// Linux has no wait for "output queue empty" and no modem-line wait that Close can interrupt,
// so while such events are asked for the watcher looks again at these intervals.
constexpr int kOutputCheckMs = 10;
constexpr int kModemCheckMs = 50;

}  // namespace

WakeUpKind ClassifyWakeUp(std::uint16_t flags) {
    if (flags & kFlagRxchar)
        return {NotificationKind::kReceive, 0};
    if (flags & kFlagTxempty)
        return {NotificationKind::kTransmit, 0};
    if (flags == 0)
        return {NotificationKind::kNone, 0};
    return {NotificationKind::kEvent, static_cast<std::uint16_t>(flags & kHandlerEventFlags)};
}

struct WatchShared {
    std::mutex mutex;
    bool stop = false;
    bool in_flight = false;  // a posted notification waits to be handled
    bool noted = false;      // and the port brought something meanwhile
    bool output_pending = false;
    std::atomic<bool> running{false};
    int wake_fd = -1;

    ~WatchShared() {
        if (wake_fd >= 0)
            close(wake_fd);
    }
    void Wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wake_fd, &one, sizeof one);
    }
    void DrainWake() {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t n = read(wake_fd, &count, sizeof count);
    }
    bool Stopping() {
        std::lock_guard lock(mutex);
        return stop;
    }
};

namespace {

class WatchLoop {
  public:
    WatchLoop(std::shared_ptr<WatchShared> shared, int fd,
              const std::atomic<std::uint16_t>* driver_mask,
              std::shared_ptr<NotificationQueue> queue, std::uint64_t generation)
        : shared_(std::move(shared)),
          fd_(fd),
          driver_mask_(driver_mask),
          queue_(std::move(queue)),
          generation_(generation) {}

    void Run();

  private:
    int Timeout(std::uint16_t mask);
    std::uint16_t LineFlags();
    // While a notification is in flight: notes what the port brought; true when the watcher is
    // to wait on.
    bool NoteInFlight(bool port_event);

    std::shared_ptr<WatchShared> shared_;
    int fd_;
    const std::atomic<std::uint16_t>* driver_mask_;
    std::shared_ptr<NotificationQueue> queue_;
    std::uint64_t generation_;
    posix::LineCounters counters_;
    bool has_modem_lines_ = false;
    int modem_lines_ = 0;
};

void WatchLoop::Run() {
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    if (ep < 0)
        return;
    epoll_event port{};
    port.events = EPOLLIN | EPOLLET;
    port.data.fd = fd_;
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = shared_->wake_fd;
    if (epoll_ctl(ep, EPOLL_CTL_ADD, fd_, &port) != 0 ||
        epoll_ctl(ep, EPOLL_CTL_ADD, shared_->wake_fd, &wake) != 0) {
        close(ep);
        return;
    }
    counters_ = posix::ReadLineCounters(fd_);
    has_modem_lines_ = posix::ReadModemLines(fd_, modem_lines_);

    bool received = false;
    bool hung_up = false;
    for (;;) {
        const std::uint16_t mask = driver_mask_->load();
        epoll_event events[2];
        const int n = epoll_wait(ep, events, 2, Timeout(mask));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;  // a failed wait ends the watcher
        bool port_event = false;
        for (int i = 0; i < n; ++i) {
            if (events[i].data.fd == shared_->wake_fd) {
                shared_->DrainWake();
                continue;
            }
            port_event = true;
            if (events[i].events & (EPOLLHUP | EPOLLERR))
                hung_up = true;
            if (events[i].events & EPOLLIN)
                received = true;
        }
        if (shared_->Stopping())
            break;
        if (NoteInFlight(port_event))
            continue;
        // A hang-up (adapter unplugged, the far end of a pseudo-terminal closed) ends the
        // watcher like a failed wait: the port stays readable with nothing to read. The owner
        // hears of it at once instead of at its next write.
        if (hung_up) {
            queue_->Push({generation_, NotificationKind::kHangUp, 0, {}});
            break;
        }

        std::uint16_t flags = LineFlags();
        if (std::exchange(received, false))
            flags |= kFlagRxchar;
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->output_pending && posix::OutputQueueCount(fd_) == 0) {
                shared_->output_pending = false;
                flags |= kFlagTxempty;
            }
        }
        const WakeUpKind wake_up = ClassifyWakeUp(flags & driver_mask_->load());
        if (wake_up.kind == NotificationKind::kNone)
            continue;

        {
            std::lock_guard lock(shared_->mutex);
            shared_->in_flight = true;
            shared_->noted = false;
        }
        std::weak_ptr<WatchShared> weak = shared_;
        queue_->Push({generation_, wake_up.kind, wake_up.event_bits, [weak] {
                          if (auto s = weak.lock()) {
                              bool wake;
                              {
                                  std::lock_guard lock(s->mutex);
                                  s->in_flight = false;
                                  wake = s->noted;
                              }
                              if (wake)
                                  s->Wake();
                          }
                      }});
    }
    close(ep);
}

int WatchLoop::Timeout(std::uint16_t mask) {
    int timeout = -1;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->output_pending && (mask & kFlagTxempty))
            timeout = kOutputCheckMs;
    }
    if (has_modem_lines_ && (mask & kModemFlags) && timeout < 0)
        timeout = kModemCheckMs;
    return timeout;
}

// Line errors, breaks and modem-line changes since the last wake-up. Reading them also
// clears them: a line error that comes with received bytes is not reported later.
std::uint16_t WatchLoop::LineFlags() {
    std::uint16_t flags = 0;
    int lines = 0;
    if (has_modem_lines_ && posix::ReadModemLines(fd_, lines)) {
        const int changed = lines ^ modem_lines_;
        if (changed & TIOCM_CTS)
            flags |= kFlagCts;
        if (changed & TIOCM_DSR)
            flags |= kFlagDsr;
        if (changed & TIOCM_CD)
            flags |= kFlagRlsd;
        if (changed & TIOCM_RI)
            flags |= kFlagRing;
        modem_lines_ = lines;
    }
    // A driver without error counters (a pseudo-terminal) refused them when the watcher
    // started; it is not asked again on every wake-up.
    if (!counters_.valid)
        return flags;
    const posix::LineCounters now = posix::ReadLineCounters(fd_);
    if (now.valid) {
        if (now.overruns != counters_.overruns)
            flags |= kFlagErr;
        if (now.breaks != counters_.breaks)
            flags |= kFlagBreak;
        if (now.cts != counters_.cts)
            flags |= kFlagCts;
        if (now.dsr != counters_.dsr)
            flags |= kFlagDsr;
        if (now.dcd != counters_.dcd)
            flags |= kFlagRlsd;
        if (now.ring != counters_.ring)
            flags |= kFlagRing;
    }
    counters_ = now;
    return flags;
}

bool WatchLoop::NoteInFlight(bool port_event) {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->in_flight)
        return false;
    // The handler's end wakes the watcher for what came meanwhile; a time-out (output or modem
    // lines) waits until then too.
    shared_->noted = shared_->noted || port_event || shared_->output_pending;
    return true;
}

}  // namespace

TCommWatch::TCommWatch(TComm& comm, int fd, std::shared_ptr<NotificationQueue> queue,
                       std::uint64_t generation)
    : shared_(std::make_shared<WatchShared>()),
      comm_(comm),
      fd_(fd),
      queue_(std::move(queue)),
      generation_(generation) {
    shared_->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (shared_->wake_fd < 0)
        throw std::system_error(errno, std::generic_category());
    comm.driver_mask_ |= kFlagRxchar;
}

void TCommWatch::Start() {
    shared_->running = true;
    WatchLoop loop(shared_, fd_, &comm_.driver_mask_, queue_, generation_);
    // The thread begins once the handle is stored: a handler on it may call Stop().
    std::lock_guard lock(shared_->mutex);
    thread_ = std::thread([shared = shared_, loop = std::move(loop)]() mutable {
        { std::lock_guard started(shared->mutex); }
        loop.Run();
        shared->running = false;
    });
}

TCommWatch::~TCommWatch() {
    Stop();
}

void TCommWatch::Stop() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->Wake();
    if (!thread_.joinable())
        return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void TCommWatch::OutputWritten() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->output_pending = true;
    }
    shared_->Wake();
}

bool TCommWatch::Running() const {
    return shared_->running.load();
}

}  // namespace serial
