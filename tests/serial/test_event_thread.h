// A stand-in for the program's event thread: posted work waits in a queue until the test
// thread pumps it, so ordering, re-entry and nested loops can be driven step by step.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "serial/event_thread.h"

namespace serial_test {

class TestEventThread : public serial::EventThread {
  public:
    void Post(std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        ++posted_;
        cv_.notify_all();
    }

    // Runs the work queued now on the calling thread (also from inside a handler, as a
    // nested event loop does).
    void PumpPending() {
        std::deque<std::function<void()>> now;
        {
            std::lock_guard lock(mutex_);
            now.swap(queue_);
        }
        for (auto& work : now)
            work();
    }

    // Pumps until `done` holds; false when it still does not after `timeout`.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            PumpPending();
            if (done())
                return true;
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return false;
            // Re-checks now and then: `done` may wait on another thread, not on posted work.
            std::unique_lock lock(mutex_);
            cv_.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(10)),
                           [this] { return !queue_.empty(); });
        }
    }

    // Waits, without running anything, until `count` pieces of work have been posted in all.
    bool WaitPosted(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return posted_ >= count; });
    }

    int Posted() {
        std::lock_guard lock(mutex_);
        return posted_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    int posted_ = 0;
};

// Waits on the calling thread until `done` holds; false when it still does not after `timeout`.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    TestEventThread idle;
    return idle.PumpUntil(done, timeout);
}

}  // namespace serial_test
