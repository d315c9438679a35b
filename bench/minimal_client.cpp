/*
 * Carries out the camera's command exchange over a raw serial descriptor with blocking calls. The
 * constructor sets the line to raw 9600 with one-byte reads. Connect sends ENQ and collects the
 * identification up to ACK. Exchange writes a command frame, expects ACK, reads a fixed-size
 * reply, checks its framing and CRC, then acknowledges it. Every read goes through ReadExact,
 * whose poll deadline turns a silent camera into an exception instead of a hang. Every write goes
 * through WriteAll, which carries on after interruptions and partial writes.
 */
#include "bench/minimal_client.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "link/control_bytes.h"
#include "link/crc.h"

namespace bench {

namespace {

// Far beyond any answer of a camera that answers at once; only a broken run waits this long.
constexpr int kReadTimeoutMs = 2000;

[[noreturn]] void Fail(const std::string& what) {
    // The system's reason is appended only when errno is nonzero, so callers clear errno before
    // failures that no system call reported.
    throw std::runtime_error(what + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
}

}  // namespace

MinimalClient::MinimalClient(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0)
        Fail("cannot open " + path);
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0)
        Fail("tcgetattr");
    cfmakeraw(&tio);
    cfsetspeed(&tio, B9600);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &tio) != 0)
        Fail("tcsetattr");
    // Drops whatever was queued on the line before the new settings, so the first exchange reads
    // no leftover bytes.
    tcflush(fd_, TCIOFLUSH);
}

MinimalClient::~MinimalClient() {
    if (fd_ >= 0)
        close(fd_);
}

std::string MinimalClient::Connect() {
    WriteAll(&camlink::ENQ, 1);
    std::string id;
    for (;;) {
        std::uint8_t byte = 0;
        ReadExact(&byte, 1);
        if (byte == camlink::ACK)
            return id;
        id.push_back(static_cast<char>(byte));
    }
}

std::uint8_t MinimalClient::Exchange(const camlink::CommandFrame& frame) {
    WriteAll(frame.data(), frame.size());
    std::uint8_t ack = 0;
    ReadExact(&ack, 1);
    if (ack != camlink::ACK)
        throw std::runtime_error("the camera did not acknowledge");
    std::array<std::uint8_t, camlink::kCommandFrameSize> reply{};
    ReadExact(reply.data(), reply.size());
    // The CRC covers bytes 1 through 16, ETX included, and is sent high byte first in bytes 17 and
    // 18.
    const std::uint16_t crc = camlink::FrameCrc(reply.data() + 1, 16);
    if (reply[0] != camlink::STX || reply[16] != camlink::ETX || reply[17] != (crc >> 8) ||
        reply[18] != (crc & 0xFF)) {
        throw std::runtime_error("malformed reply frame");
    }
    WriteAll(&camlink::ACK, 1);
    return reply[1];
}

void MinimalClient::WriteAll(const std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t written = write(fd_, bytes, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail("write");
        }
        bytes += written;
        n -= static_cast<std::size_t>(written);
    }
}

void MinimalClient::ReadExact(std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, kReadTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            Fail("poll");
        // Cleared so that a timeout, or a read that returns 0, does not carry the text of an
        // earlier call's error.
        errno = 0;
        if (ready == 0)
            Fail("the camera stayed silent");
        const ssize_t got = read(fd_, bytes, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            Fail("read");
        bytes += got;
        n -= static_cast<std::size_t>(got);
    }
}

}  // namespace bench
