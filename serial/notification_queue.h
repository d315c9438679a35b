// Carries port notifications from the watcher thread to the event thread, one at a time and
// in the order produced. A handler may spin a nested event loop (a modal box) in which further
// posted work runs; the queue then holds the next notification until the running handler has
// returned, so a handler is never re-entered.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "serial/event_thread.h"

namespace serial {

enum class NotificationKind : std::uint8_t { kNone, kReceive, kTransmit, kEvent, kHangUp };

struct Notification {
    std::uint64_t generation = 0;  // the port opening that produced it
    NotificationKind kind = NotificationKind::kNone;
    std::uint16_t event_bits = 0;  // for kEvent
    // Called on the delivering thread once the notification has been handled or dropped.
    std::function<void()> done;
};

class NotificationQueue : public std::enable_shared_from_this<NotificationQueue> {
  public:
    using Handler = std::function<void(const Notification&)>;

    // Without an event thread, Push delivers on the calling (watcher) thread.
    NotificationQueue(EventThread* event_thread, Handler handler);

    // Drops everything not yet delivered and starts a new generation; notifications of an
    // earlier generation are dropped when their turn comes. Returns the new generation.
    std::uint64_t NewGeneration();
    std::uint64_t Generation() const;
    // After this no handler runs any more (the component is going away).
    void Detach();

    void Push(Notification n);

  private:
    void Deliver();

    mutable std::mutex mutex_;
    EventThread* event_thread_;
    Handler handler_;
    std::deque<Notification> pending_;
    std::uint64_t generation_ = 1;
    bool delivering_ = false;
};

}  // namespace serial
