// The ordered, non-re-entrant hand-over of port notifications (see notification_queue.h).
#include "serial/notification_queue.h"

#include <utility>

namespace serial {

NotificationQueue::NotificationQueue(EventThread* event_thread, Handler handler)
    : event_thread_(event_thread), handler_(std::move(handler)) {}

std::uint64_t NotificationQueue::NewGeneration() {
    std::deque<Notification> dropped;
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(pending_);
        generation = ++generation_;
    }
    for (auto& n : dropped) {
        if (n.done)
            n.done();
    }
    return generation;
}

std::uint64_t NotificationQueue::Generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

void NotificationQueue::Detach() {
    NewGeneration();
    std::lock_guard lock(mutex_);
    handler_ = nullptr;
}

void NotificationQueue::Push(Notification n) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(n));
    }
    if (event_thread_ == nullptr) {
        Deliver();
        return;
    }
    // The posted work only says "deliver what is waiting"; it may run late, nested, or after
    // the component is gone, and then finds nothing of its own to do.
    event_thread_->Post([self = shared_from_this()] { self->Deliver(); });
}

void NotificationQueue::Deliver() {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Inside a running handler's nested loop: the next one waits until it returns.
        if (delivering_)
            return;
        delivering_ = true;
    }
    for (;;) {
        Notification n;
        bool current;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) {
                delivering_ = false;
                return;
            }
            n = std::move(pending_.front());
            pending_.pop_front();
            current = n.generation == generation_;
            handler = handler_;
        }
        if (current && handler)
            handler(n);
        if (n.done)
            n.done();
    }
}

}  // namespace serial
