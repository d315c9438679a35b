// The termios back end of TComm (see comm_posix.h).
#include "serial/comm_posix.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <thread>

#include "serial/line_speed.h"

namespace serial::posix {

namespace {

struct StandardRate {
    std::int64_t rate;
    speed_t code;
};

constexpr StandardRate kStandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// Read the settings, change them, write them back; like the driver's device-control block,
// a refusal leaves the line as it was and is not reported.
template <typename Change>
void ModifyTermios(int fd, Change change) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return;
    change(t);
    tcsetattr(fd, TCSANOW, &t);
}

void SetModemBit(int fd, int bit, bool on) {
    ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit);
}

// Waits until `fd` is ready for `events` or the deadline passes; false on the deadline.
bool WaitReady(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, static_cast<int>(left.count()));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return true;  // the next transfer call reports it
    }
}

// Sleeps a little while staying inside the deadline; false once the deadline has passed.
bool Pause(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return false;
    poll(nullptr, 0, static_cast<int>(std::min<long long>(left.count(), 5)));
    return true;
}

}  // namespace

namespace {

constexpr unsigned kTtyMajor = 5;  // /dev/tty (minor 0) and /dev/ptmx (minor 2)

std::string NoCameraPort(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) || major(st.st_rdev) != kTtyMajor)
        return {};
    if (minor(st.st_rdev) == 0)
        return "it is the controlling terminal (/dev/tty), not a camera port";
    if (minor(st.st_rdev) == 2)
        return "it is the pseudo-terminal multiplexer, which makes a new terminal at each "
               "open, not a camera port (camsim --pty prints the /dev/pts/N to use)";
    return {};
}

}  // namespace

int OpenExclusive(const std::string& path, std::string& refusal) {
    refusal = NoCameraPort(path);
    if (!refusal.empty())
        return -1;
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Some drivers answer the terminal calls with EINVAL or another code rather than ENOTTY:
    // all the same, no terminal.
    const bool terminal = isatty(fd) == 1;
    pid_t session = 0;
    if (terminal && ioctl(fd, TIOCGSID, &session) == 0 && session == getsid(0)) {
        close(fd);
        refusal = "it is the terminal this program runs in, not a camera port";
        return -1;
    }
    // TIOCEXCL turns away later opens except by root; the lock turns away root as well.
    // Lock first, so a refused second open never touches the holder's tty flags.
    if (!terminal || flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        const int error = terminal ? errno : ENOTTY;  // a held lock leaves EWOULDBLOCK
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void CloseExclusive(int fd) {
    ioctl(fd, TIOCNXCL);
    flock(fd, LOCK_UN);
    close(fd);
}

void Purge(int fd) {
    tcflush(fd, TCIOFLUSH);
}

// tcdrain could wait for ever on a line held by CTS, so the output queue is watched instead,
// for as long as its bytes take on the wire: twelve bit times a byte (start bit, eight data
// bits, parity, two stop bits), the queue plus a UART's FIFO, and 100 ms for the driver.
bool DrainOutput(int fd, std::int64_t rate) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0)
        return true;  // no output queue to wait for
    constexpr int kFifo = 64;
    const auto byte_time = std::chrono::microseconds(12'000'000 / std::max<std::int64_t>(rate, 50));
    const Clock::time_point deadline =
        Clock::now() + byte_time * (queued + kFifo) + std::chrono::milliseconds(100);
    for (;;) {
        // A driver that tells whether its transmitter is empty is asked too: the FIFO is not
        // in the queue's count. A pseudo-terminal hands its bytes over at once.
        unsigned int status = TIOCSER_TEMT;
        if (ioctl(fd, TIOCOUTQ, &queued) != 0)
            return true;
        if (queued == 0 && (ioctl(fd, TIOCSERGETLSR, &status) != 0 || (status & TIOCSER_TEMT)))
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void DiscardInput(int fd) {
    tcflush(fd, TCIFLUSH);
}

void SetRaw(termios& t) {
    t.c_iflag &=
        ~(IGNBRK | BRKINT | IGNPAR | ISTRIP | INLCR | IGNCR | ICRNL | IXANY | IUCLC | IMAXBEL);
    // Bytes received with a framing or parity error, and breaks, come marked in the input
    // (line_marks.h); the component strips the marks and reports a line error instead.
    t.c_iflag |= PARMRK;
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CREAD | CLOCAL;
    // One byte makes the port readable, so the watcher hears every arrival.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

// Where Linux has no counterpart of a driver setting, the component keeps the property's
// value and applies what the platform can: 4 data bits leave the data bits as they were (the
// Windows drivers refuse them too); 1.5 stop bits become CSTOPB, which a UART sends as 1.5 stop
// bits with 5 data bits and as 2 otherwise; the DTR/DSR handshake has no termios flag, so DTR
// is simply held on; the XON/XOFF limits are fixed inside the kernel, so XoffLimit()/XonLimit()
// are computed values only; a pseudo-terminal has no modem lines and refuses their ioctls.
void SetByteSize(termios& t, TCommByteSize size) {
    static constexpr tcflag_t kSizes[] = {0, CS5, CS6, CS7, CS8};
    if (size == cbs4 || size > cbs8)
        return;
    t.c_cflag = (t.c_cflag & ~CSIZE) | kSizes[size];
}

void SetParity(termios& t, TCommParityBits parity) {
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (parity) {
        case cpbNone:
            break;
        case cpbOdd:
            t.c_cflag |= PARENB | PARODD;
            break;
        case cpbEven:
            t.c_cflag |= PARENB;
            break;
        case cpbMark:
            t.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case cpbSpace:
            t.c_cflag |= PARENB | CMSPAR;
            break;
    }
}

void SetStopBits(termios& t, TCommStopBits bits) {
    if (bits == csb1) {
        t.c_cflag &= ~CSTOPB;
    } else {
        t.c_cflag |= CSTOPB;
    }
}

void SetFlowControl(termios& t, TCommFlowControls flow) {
    t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (flow.Has(cfcRtsCts))
        t.c_cflag |= CRTSCTS;
    if (flow.Has(cfcXonXoff))
        t.c_iflag |= IXON | IXOFF;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    // The driver checks parity on input whatever the parity setting says.
    t.c_iflag |= INPCK;
}

void MakeRaw(int fd) {
    ModifyTermios(fd, [](termios& t) { SetRaw(t); });
}

void ApplyRate(int fd, std::int64_t rate) {
    if (rate <= 0)
        return;
    const auto* standard = std::find_if(std::begin(kStandardRates), std::end(kStandardRates),
                                        [rate](const StandardRate& s) { return s.rate == rate; });
    if (standard == std::end(kStandardRates)) {
        SetExactLineSpeed(fd, static_cast<std::uint32_t>(rate));
        return;
    }
    ModifyTermios(fd, [standard](termios& t) {
        t.c_cflag &= ~CIBAUD;  // input follows the output rate
        cfsetspeed(&t, standard->code);
    });
}

void ApplyByteSize(int fd, TCommByteSize size) {
    ModifyTermios(fd, [size](termios& t) { SetByteSize(t, size); });
}

void ApplyParity(int fd, TCommParityBits parity) {
    ModifyTermios(fd, [parity](termios& t) { SetParity(t, parity); });
}

void ApplyStopBits(int fd, TCommStopBits bits) {
    ModifyTermios(fd, [bits](termios& t) { SetStopBits(t, bits); });
}

void ApplyFlowControl(int fd, TCommFlowControls flow) {
    ModifyTermios(fd, [flow](termios& t) { SetFlowControl(t, flow); });
    // Without the RTS/CTS handshake RTS is held on; with it the kernel drives RTS itself.
    if (!flow.Has(cfcRtsCts))
        SetModemBit(fd, TIOCM_RTS, true);
    SetModemBit(fd, TIOCM_DTR, true);
}

void SetDtr(int fd, bool on) {
    SetModemBit(fd, TIOCM_DTR, on);
}

bool Dsr(int fd) {
    int lines = 0;
    return ReadModemLines(fd, lines) && (lines & TIOCM_DSR) != 0;
}

std::size_t InputQueueCount(int fd) {
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t OutputQueueCount(int fd) {
    int n = 0;
    return ioctl(fd, TIOCOUTQ, &n) == 0 && n > 0 ? static_cast<std::size_t>(n) : 0;
}

LineCounters ReadLineCounters(int fd) {
    serial_icounter_struct c{};
    LineCounters out;
    if (ioctl(fd, TIOCGICOUNT, &c) != 0)
        return out;
    out.valid = true;
    out.overruns =
        static_cast<std::uint64_t>(c.overrun) + static_cast<std::uint64_t>(c.buf_overrun);
    out.breaks = static_cast<std::uint64_t>(c.brk);
    out.cts = static_cast<std::uint64_t>(c.cts);
    out.dsr = static_cast<std::uint64_t>(c.dsr);
    out.dcd = static_cast<std::uint64_t>(c.dcd);
    out.ring = static_cast<std::uint64_t>(c.rng);
    return out;
}

bool ReadModemLines(int fd, int& lines) {
    return ioctl(fd, TIOCMGET, &lines) == 0;
}

bool Cts(int fd, bool& on) {
    int lines = 0;
    if (!ReadModemLines(fd, lines))
        return false;
    on = (lines & TIOCM_CTS) != 0;
    return true;
}

namespace {

// The loop both directions share: move bytes until all are through, waiting for the port with
// one deadline. A failure of the first call is a failure to start; a later one, a failed wait.
template <typename Move>
IoOutcome MoveBlock(int fd, short ready_event, std::size_t count, Clock::time_point deadline,
                    Move move) {
    std::size_t done = 0;
    bool first = true;
    while (done < count) {
        const ssize_t n = move(done, count - done);
        const int error = errno;
        const bool was_first = first;
        first = false;
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && error == EINTR)
            continue;
        if (n < 0 && error == EAGAIN) {
            if (!WaitReady(fd, ready_event, deadline))
                return {IoResult::kTimedOut, 0, done};
            continue;
        }
        // A tty reads end-of-file only after a hang-up.
        const int code = n < 0 ? error : EIO;
        return {was_first ? IoResult::kStartFailed : IoResult::kWaitFailed, code, done};
    }
    return {IoResult::kDone, 0, done};
}

}  // namespace

IoOutcome WriteBlock(int fd, const void* buffer, std::size_t count, std::size_t queue_size,
                     Clock::time_point deadline) {
    // Room in the output queue first; the wait shares the write's deadline, so a line held
    // by flow control cannot block the caller for ever.
    while (queue_size - std::min(queue_size, OutputQueueCount(fd)) < count) {
        if (!Pause(deadline))
            return {IoResult::kTimedOut};
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    return MoveBlock(fd, POLLOUT, count, deadline, [&](std::size_t done, std::size_t left) {
        return write(fd, bytes + done, left);
    });
}

IoOutcome ReadBlock(int fd, void* buffer, std::size_t count, Clock::time_point deadline) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    return MoveBlock(fd, POLLIN, count, deadline, [&](std::size_t done, std::size_t left) {
        return read(fd, bytes + done, left);
    });
}

}  // namespace serial::posix
