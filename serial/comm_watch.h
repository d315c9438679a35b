// TCommWatch: the thread that waits on an open port and turns each wake-up into exactly one
// notification of its TComm.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "serial/notification_queue.h"

namespace serial {

class TComm;
struct WatchShared;

// The driver's event flags, bit n for TCommEvent ordinal n.
inline constexpr std::uint16_t kFlagRxchar = 0x0001;
inline constexpr std::uint16_t kFlagTxempty = 0x0004;
// The flags a line-event handler may see (evRxflag, evCts, evDsr, evRlsd, evBreak, evErr,
// evRing).
inline constexpr std::uint16_t kHandlerEventFlags = 0x01FA;

struct WakeUpKind {
    NotificationKind kind;
    std::uint16_t event_bits;
};
// One wake-up, one notification: received bytes before an empty output queue before line
// events; no flags, no notification.
WakeUpKind ClassifyWakeUp(std::uint16_t flags);

class TCommWatch {
  public:
    // Adds the character-received flag to the component's driver mask.
    TCommWatch(TComm& comm, int fd, std::shared_ptr<NotificationQueue> queue,
               std::uint64_t generation);
    // Starts the thread. A handler may run on it at once (without an event thread), so the
    // component calls this last, when it is fully open.
    void Start();
    // Stop().
    ~TCommWatch();
    TCommWatch(const TCommWatch&) = delete;
    TCommWatch& operator=(const TCommWatch&) = delete;

    // Wakes the thread and waits until it has ended. Called on the watcher thread itself
    // (from a handler run without an event thread) it lets the thread end on its own when
    // the handler returns.
    void Stop();
    // A write has finished: watch for the output queue running empty.
    void OutputWritten();
    bool Running() const;

  private:
    std::shared_ptr<WatchShared> shared_;
    std::thread thread_;
    TComm& comm_;
    int fd_;
    std::shared_ptr<NotificationQueue> queue_;
    std::uint64_t generation_;
};

}  // namespace serial
