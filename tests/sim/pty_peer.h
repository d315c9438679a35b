// The tool's end of the line, written by hand for the virtual camera's tests: opens the path
// the way the tool does (exclusive, raw) and moves bytes with deadlines.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "sim/frame_receiver.h"

namespace simtest {

using Bytes = std::vector<std::uint8_t>;

// Generous: a loaded machine must not turn a slow answer into a failure.
inline constexpr std::chrono::milliseconds kDeadline{5000};

// The 19-byte command frame around payload bytes (the rest zero).
Bytes CommandFrame(const Bytes& payload);
// The payload of a reply frame, or nothing when the frame is not STX .. ETX with a matching CRC.
std::optional<sim::Payload> ReplyPayload(const Bytes& frame);
// A payload from its leading bytes.
sim::Payload PayloadOf(const Bytes& leading);

class PtyPeer {
  public:
    // Opens `path` as the tool does: O_NOCTTY, non-blocking, TIOCEXCL and an exclusive flock.
    explicit PtyPeer(const std::string& path);
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool is_open() const { return fd_ >= 0; }
    int open_errno() const { return open_errno_; }
    int fd() const { return fd_; }

    void Write(const Bytes& bytes);
    // Reads until n bytes have arrived or the deadline passes; returns what arrived.
    Bytes Read(std::size_t n, std::chrono::milliseconds timeout = kDeadline);
    // True when the line reports a hang-up before the deadline.
    bool WaitForHangUp(std::chrono::milliseconds timeout = kDeadline);

    // ENQ, then the identification and ACK expected; false if anything else arrives first.
    bool Identifies(const std::string& id);
    // Sends a command, expects ACK and a valid reply frame, acknowledges it and returns the
    // reply payload; nothing when the camera answered otherwise.
    std::optional<sim::Payload> Transact(const Bytes& payload);

  private:
    int fd_ = -1;
    int open_errno_ = 0;
};

}  // namespace simtest
