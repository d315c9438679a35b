// A pseudo-terminal for the serial tests: the component opens the slave side through its
// "COM" + number mapping, the test plays the far end on the master side.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "serial/comm.h"

namespace serial_test {

// The devices the tests' ports stand for: each PtyPair puts its path under its port number.
inline serial::PortDevices& TestDevices() {
    static serial::PortDevices devices;
    return devices;
}

// A port component on the test devices as they stand when it is made.
class TestComm : public serial::TComm {
  public:
    explicit TestComm(serial::EventThread* event_thread = nullptr) : TComm(event_thread) {
        SetDevices(TestDevices());
    }
    // The watcher ends before this part of the object does: its notifications call the
    // component's virtual functions.
    ~TestComm() { Close(); }
    TestComm(const TestComm&) = delete;
    TestComm& operator=(const TestComm&) = delete;
};

class PtyPair {
  public:
    explicit PtyPair(std::uint8_t port) {
        int slave = -1;
        if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        path_ = ttyname(slave);
        close(slave);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        TestDevices().Set(port, path_);
    }
    ~PtyPair() { HangUp(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& path() const { return path_; }
    int master() const { return master_; }

    // Sends bytes as the far end, waiting for room while the line is full.
    void Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = write(master_, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            pollfd p{master_, POLLOUT, 0};
            if (poll(&p, 1, 5000) <= 0)
                throw std::runtime_error("the far end cannot send");
        }
    }

    // What the component sent, up to `count` bytes or five seconds.
    std::string Receive(std::size_t count) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            char buffer[4096];
            const ssize_t n = read(master_, buffer, std::min(sizeof buffer, count - got.size()));
            if (n > 0) {
                got.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            pollfd p{master_, POLLIN, 0};
            poll(&p, 1, 50);
        }
        return got;
    }

    // Closing the master hangs up the slave side, like unplugging the adapter.
    void HangUp() {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

  private:
    int master_ = -1;
    std::string path_;
};

}  // namespace serial_test
