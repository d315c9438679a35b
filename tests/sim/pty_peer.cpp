// Plain POSIX on purpose: the camera is checked against the bytes, not against the tool's
// own serial code.
#include "pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "link/control_bytes.h"
#include "link/crc.h"
#include "link/frame.h"

namespace simtest {

// The payload is copied in from index 1, after the start byte's place, and every byte it does not
// reach stays zero; FinishCommandFrame completes the frame from the payload's length.
Bytes CommandFrame(const Bytes& payload) {
    camlink::CommandFrame f{};
    std::copy(payload.begin(), payload.end(), f.begin() + 1);
    camlink::FinishCommandFrame(f, static_cast<int>(payload.size()));
    return Bytes(f.begin(), f.end());
}

std::optional<sim::Payload> ReplyPayload(const Bytes& frame) {
    // A reply counts only at exactly kCommandFrameSize bytes with STX first and ETX at index 16,
    // so the empty or short result of a timed-out Read gives nothing as well.
    if (frame.size() != camlink::kCommandFrameSize || frame[0] != camlink::STX ||
        frame[16] != camlink::ETX) {
        return std::nullopt;
    }
    // The CRC covers bytes 1 to 16, the payload and ETX, and is stored high byte first in bytes 17
    // and 18.
    const std::uint16_t crc = camlink::FrameCrc(frame.data() + 1, 16);
    if (frame[17] != (crc >> 8) || frame[18] != (crc & 0xFF))
        return std::nullopt;
    sim::Payload p{};
    std::copy(frame.begin() + 1, frame.begin() + 16, p.begin());
    return p;
}

sim::Payload PayloadOf(const Bytes& leading) {
    // The bytes not given stay zero, so a whole reply payload can be compared against only its
    // leading bytes.
    sim::Payload p{};
    std::copy(leading.begin(), leading.end(), p.begin());
    return p;
}

PtyPeer::PtyPeer(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        open_errno_ = errno;
        return;
    }
    // When either lock fails, the descriptor is closed and fd_ is left at -1, so is_open() is
    // false and open_errno() tells why; a second opener of a held line ends here.
    if (ioctl(fd_, TIOCEXCL) != 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        open_errno_ = errno;
        close(fd_);
        fd_ = -1;
        return;
    }
    // Raw mode keeps the terminal from changing control bytes; the flush drops anything queued
    // before the test begins.
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    tcsetattr(fd_, TCSANOW, &t);
    tcflush(fd_, TCIOFLUSH);
}

PtyPeer::~PtyPeer() {
    if (fd_ < 0)
        return;
    // Exclusive mode outlives the descriptor on a pseudo-terminal; give it up so the next
    // open (by a user without CAP_SYS_ADMIN) is not refused.
    ioctl(fd_, TIOCNXCL);
    close(fd_);
}

void PtyPeer::Write(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p{fd_, POLLOUT, 0};
            poll(&p, 1, 100);
        }
    }
}

Bytes PtyPeer::Read(std::size_t n, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Bytes got;
    while (got.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() < 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        // The added millisecond keeps a remainder under one millisecond from becoming a zero
        // timeout; a timed-out poll loops back to the deadline check.
        if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0)
            continue;
        // POLLHUP or POLLERR without POLLIN ends the read with what has arrived.
        if (!(p.revents & POLLIN))
            break;
        std::uint8_t buffer[256];
        // Never more than what is still missing is read, so bytes beyond n stay queued for the
        // next Read.
        const ssize_t r = read(fd_, buffer, std::min(sizeof buffer, n - got.size()));
        if (r > 0) {
            got.insert(got.end(), buffer, buffer + r);
        } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
            break;
        }
    }
    return got;
}

bool PtyPeer::WaitForHangUp(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd_, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0)
            continue;
        if (p.revents & (POLLHUP | POLLERR))
            return true;
        std::uint8_t b;
        // Data that arrives is read one byte at a time and dropped while waiting for end of file
        // or EIO.
        const ssize_t r = read(fd_, &b, 1);
        if (r == 0 || (r < 0 && errno == EIO))
            return true;
    }
    return false;
}

bool PtyPeer::Identifies(const std::string& id) {
    Write({camlink::ENQ});
    Bytes expected(id.begin(), id.end());
    expected.push_back(camlink::ACK);
    return Read(expected.size()) == expected;
}

std::optional<sim::Payload> PtyPeer::Transact(const Bytes& payload) {
    Write(CommandFrame(payload));
    if (Read(1) != Bytes{camlink::ACK})
        return std::nullopt;
    const std::optional<sim::Payload> reply = ReplyPayload(Read(camlink::kCommandFrameSize));
    // Only a valid reply is acknowledged; a damaged one gets no NAK.
    if (reply)
        Write({camlink::ACK});
    return reply;
}

}  // namespace simtest
