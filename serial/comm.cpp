// TComm: opening, configuring and closing the port, block transfers, and the notifications
// the watcher thread raises. The driver calls themselves are in comm_posix.cpp.
#include "serial/comm.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <stdexcept>

#include "serial/comm_diagnostics.h"
#include "serial/comm_posix.h"
#include "serial/comm_watch.h"
#include "serial/line_speed.h"
#include "serial/low_latency.h"
#include "serial/notification_queue.h"

namespace serial {

namespace {

constexpr auto kTransferTimeout = std::chrono::milliseconds(1000);

// What the diagnostic line says about a transfer that did not complete; empty when it did.
std::string TransferProblem(const posix::IoOutcome& outcome, bool writing) {
    switch (outcome.result) {
        case posix::IoResult::kDone:
            return {};
        case posix::IoResult::kTimedOut:
            // With the RTS/CTS handshake a write waits for CTS: a cable without it stalls here.
            return writing ? "timed out after 1 s: the line is held (is CTS wired for the "
                             "RTS/CTS handshake?)"
                           : "timed out after 1 s";
        case posix::IoResult::kStartFailed:
        case posix::IoResult::kWaitFailed:
            return TransferFailureReason(outcome.error);
    }
    return {};
}

}  // namespace

TComm::TComm(EventThread* event_thread)
    : event_thread_(event_thread),
      queue_(std::make_shared<NotificationQueue>(event_thread,
                                                 [this](const Notification& n) { Dispatch(n); })) {}

TComm::~TComm() {
    Close();
    queue_->Detach();
}

void TComm::SetBaudRate(std::int32_t rate) {
    baud_rate_ = rate;
    if (IsOpen())
        ApplyRate();
}

void TComm::SetParityBits(TCommParityBits parity) {
    parity_ = parity;
    if (IsOpen())
        posix::ApplyParity(fd_, parity_);
}

void TComm::SetByteSize(TCommByteSize size) {
    byte_size_ = size;
    if (IsOpen())
        posix::ApplyByteSize(fd_, byte_size_);
}

void TComm::SetStopBits(TCommStopBits bits) {
    stop_bits_ = bits;
    if (IsOpen())
        posix::ApplyStopBits(fd_, stop_bits_);
}

void TComm::SetFlowControls(TCommFlowControls flow) {
    flow_ = flow;
    if (IsOpen())
        posix::ApplyFlowControl(fd_, flow_);
}

void TComm::SetReceiveNotifySize(std::int32_t size) {
    receive_notify_ = size;
    if (IsOpen())
        ApplyNotifySizes();
}

void TComm::SetSendNotifySize(std::int32_t size) {
    send_notify_ = size;
    if (IsOpen())
        ApplyNotifySizes();
}

void TComm::SetEventMask(TCommEventMask mask) {
    event_mask_ = mask;
    // The watcher's received-character flag stays: the Windows driver would drop it here and
    // end the watcher's wait, and the owner would hear of no received byte again.
    if (IsOpen())
        driver_mask_ = static_cast<std::uint16_t>(mask.bits() | (watch_ ? kFlagRxchar : 0));
}

bool TComm::DsrState() const {
    return IsOpen() && posix::Dsr(fd_);
}

std::optional<bool> TComm::CtsState() const {
    bool on = false;
    if (!IsOpen() || !posix::Cts(fd_, on))
        return std::nullopt;
    return on;
}

void TComm::Purge(bool unsent) {
    if (!IsOpen())
        return;
    if (unsent) {
        posix::Purge(fd_);
    } else {
        posix::DiscardInput(fd_);
    }
    received_.clear();
    marks_.Reset();
}

bool TComm::WatcherRunning() const {
    return watch_ && watch_->Running();
}

void TComm::ApplyRate() {
    posix::ApplyRate(fd_, baud_rate_ == -1 ? static_cast<std::int64_t>(baud_user_) : baud_rate_);
}

void TComm::ApplyNotifySizes() {
    xoff_limit_ = static_cast<std::uint16_t>(in_queue_ - receive_notify_);
    xon_limit_ = static_cast<std::uint16_t>(send_notify_);
}

void TComm::Open() {
    if (IsOpen())
        return;
    const std::string path = DevicePath(port_);
    const auto refuse = [&](const std::string& reason) {
        lock_.Release();
        why_not_open_ = reason;
        Diagnose("cannot open " + PortLabel(port_) + ": " + reason);
        throw ECommOpenError(-1);
    };
    why_not_open_.clear();
    if (const std::string none = devices_.WhyNone(port_); !none.empty())
        refuse(none);
    pid_t holder = 0;
    std::string lock_file;
    std::string unmade;
    if (!lock_.Take(path, holder, lock_file, unmade))
        refuse("in use by process " + std::to_string(holder) + " (its lock file " + lock_file +
               ")");
    if (!unmade.empty())
        Diagnose("no lock file for " + PortLabel(port_) + ": " + unmade + "; going on without one");
    std::string refusal;
    const int fd = posix::OpenExclusive(path, refusal);
    if (fd < 0)
        refuse(refusal.empty() ? OpenFailureReason(errno, path) : refusal);
    fd_ = fd;
    // Put back at every close: a port shared with other tools is left as it was found.
    found_ = posix::SaveLineSettings(fd_);
    low_latency_ = posix::RequestLowLatency(fd_);
    if (const posix::LatencyTimer timer = posix::ReadLatencyTimer(path, usb_serial_devices_);
        timer.ms > 1)
        Diagnose(PortLabel(port_) + ": the adapter holds received bytes up to " +
                 std::to_string(timer.ms) +
                 " ms (its latency timer) and kept that when asked for low latency; for 1 ms, "
                 "write 1 into " +
                 timer.file +
                 " as root (the example udev rule 70-camadjust-adapter.rules does it at every "
                 "plug-in)");
    posix::Purge(fd_);
    posix::MakeRaw(fd_);
    ApplyRate();
    posix::ApplyByteSize(fd_, byte_size_);
    posix::ApplyParity(fd_, parity_);
    posix::ApplyStopBits(fd_, stop_bits_);
    posix::ApplyFlowControl(fd_, flow_);
    ApplyNotifySizes();
    driver_mask_ = event_mask_.bits();
    // DTR before the watcher starts: without an event thread a handler may run on the watcher
    // at once, and the component must be fully open by then.
    try {
        watch_ = std::make_unique<TCommWatch>(*this, fd_, queue_, queue_->Generation());
        posix::SetDtr(fd_, true);
        watch_->Start();
    } catch (const std::exception& e) {
        watch_.reset();
        driver_mask_ = 0;
        posix::SetDtr(fd_, false);
        ReleaseDevice();
        refuse(std::string("its watcher did not start (") + e.what() + ")");
    }
}

void TComm::Close() {
    if (!IsOpen())
        return;
    driver_mask_ = 0;
    // Notifications not yet handled belong to this opening and are dropped, also those the
    // watcher posts before it has ended.
    queue_->NewGeneration();
    if (watch_) {
        watch_->Stop();
        watch_.reset();
    }
    // What was written leaves first (the ACK of the last reply among it): flushing the output
    // would drop it, and on a pseudo-terminal the peer's unread input too. Only what could not
    // leave in its time is discarded.
    const bool drained = posix::DrainOutput(
        fd_, baud_rate_ == -1 ? static_cast<std::int64_t>(baud_user_) : baud_rate_);
    posix::SetDtr(fd_, false);
    if (drained)
        posix::DiscardInput(fd_);
    else
        posix::Purge(fd_);
    ReleaseDevice();
    received_.clear();
    marks_.Reset();
}

void TComm::ReleaseDevice() {
    posix::RestoreLowLatency(fd_, low_latency_);
    low_latency_ = {};
    posix::RestoreLineSettings(fd_, found_);
    posix::CloseExclusive(fd_);
    fd_ = -1;
    lock_.Release();
}

void TComm::Write(const void* buffer, std::uint32_t count) {
    if (!IsOpen()) {
        Diagnose("write to COM" + std::to_string(port_) + ": the port is not open");
        throw ECommError(kNotStartedText);
    }
    if (count > out_queue_) {
        Diagnose("write to " + PortLabel(port_) + ": " + std::to_string(count) +
                 " bytes are more than the output queue holds (" + std::to_string(out_queue_) +
                 ")");
        throw ECommError(kTooLongText);
    }
    const posix::IoOutcome outcome =
        posix::WriteBlock(fd_, buffer, count, out_queue_, posix::Clock::now() + kTransferTimeout);
    if (const std::string problem = TransferProblem(outcome, true); !problem.empty())
        Diagnose("write to " + PortLabel(port_) + ": " + problem);
    if (outcome.result == posix::IoResult::kStartFailed)
        throw ECommReadWriteError(outcome.error);
    if (watch_ && (driver_mask_.load() & kFlagTxempty))
        watch_->OutputWritten();
}

void TComm::Read(void* buffer, std::uint32_t count) {
    if (!IsOpen()) {
        Diagnose("read from COM" + std::to_string(port_) + ": the port is not open");
        throw ECommError(kNotStartedText);
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::size_t taken = std::min<std::size_t>(count, received_.size());
    std::copy_n(received_.begin(), taken, out);
    received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(taken));
    // More than was announced: from the driver, until it is all there or the time-out.
    const auto deadline = posix::Clock::now() + kTransferTimeout;
    std::size_t got = taken;
    std::size_t line_errors = 0;
    bool first = true;
    while (got < count) {
        const posix::IoOutcome outcome = posix::ReadBlock(fd_, out + got, count - got, deadline);
        if (const std::string problem = TransferProblem(outcome, false); !problem.empty())
            Diagnose("read from " + PortLabel(port_) + ": " + problem);
        if (outcome.result == posix::IoResult::kStartFailed && first) {
            received_.insert(received_.begin(), out, out + taken);
            throw ECommReadWriteError(outcome.error);
        }
        first = false;
        const LineMarkDecoder::Decoded d = marks_.Strip(out + got, outcome.done);
        got += d.data;
        line_errors += d.line_errors;
        if (outcome.result != posix::IoResult::kDone)
            break;
    }
    // The running handler is not interrupted: the line error is reported when it returns.
    if (line_errors > 0 && event_mask_.Has(evErr))
        queue_->Push(
            {queue_->Generation(), NotificationKind::kEvent, TCommEventMask{evErr}.bits(), {}});
}

std::size_t TComm::TakeWaiting() {
    const std::size_t waiting = posix::InputQueueCount(fd_);
    if (waiting == 0)
        return 0;
    const std::size_t kept = received_.size();
    received_.resize(kept + waiting);
    const posix::IoOutcome outcome = posix::ReadBlock(fd_, received_.data() + kept, waiting,
                                                      posix::Clock::now() + kTransferTimeout);
    if (const std::string problem = TransferProblem(outcome, false); !problem.empty())
        Diagnose("read from " + PortLabel(port_) + ": " + problem);
    const LineMarkDecoder::Decoded d = marks_.Strip(received_.data() + kept, outcome.done);
    received_.resize(kept + d.data);
    return d.line_errors;
}

void TComm::NotifyEvent(TCommEventMask mask) {
    if (!IsOpen() || !OnCommEvent)
        return;
    OnCommEvent(*this, mask);
}

void TComm::NotifyReceive() {
    if (!IsOpen() || !OnCommReceive)
        return;
    // Taken in here, on the delivering thread, right before the handler reads that many. A
    // byte received with a line error is reported first and never handed on as data.
    const std::uint64_t opening = queue_->Generation();
    if (TakeWaiting() > 0 && event_mask_.Has(evErr)) {
        NotifyEvent(TCommEventMask{evErr});
        if (!IsOpen() || queue_->Generation() != opening)
            return;  // the line-error handler closed the port
    }
    if (!received_.empty()) {
        OnCommReceive(*this,
                      static_cast<std::uint16_t>(std::min<std::size_t>(received_.size(), 0xFFFF)));
    }
}

void TComm::NotifyTransmit() {
    if (!IsOpen() || !OnCommTransmit)
        return;
    OnCommTransmit(*this, static_cast<std::uint16_t>(posix::OutputQueueCount(fd_)));
}

void TComm::NotifyHangUp() {
    if (!IsOpen() || !OnCommHangUp)
        return;
    OnCommHangUp(*this);
}

void TComm::Dispatch(const Notification& n) {
    try {
        switch (n.kind) {
            case NotificationKind::kReceive:
                NotifyReceive();
                break;
            case NotificationKind::kTransmit:
                NotifyTransmit();
                break;
            case NotificationKind::kEvent:
                NotifyEvent(TCommEventMask::FromBits(n.event_bits));
                break;
            case NotificationKind::kHangUp:
                NotifyHangUp();
                break;
            case NotificationKind::kNone:
                break;
        }
    } catch (const std::exception& e) {
        ReportHandlerException(e);
    } catch (...) {
        ReportHandlerException(std::runtime_error("Unknown exception"));
    }
}

void TComm::Diagnose(const std::string& line) const {
    if (OnDiagnostic)
        OnDiagnostic(line);
}

void TComm::ReportHandlerException(const std::exception& e) {
    if (!OnHandlerException)
        return;
    // The error box must not take the watcher down either.
    try {
        OnHandlerException(e);
    } catch (...) {
    }
}

}  // namespace serial
