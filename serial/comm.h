// TComm: one serial port, opened and configured from its properties, with blocking block
// writes and reads and three notifications raised through a watcher thread. On Linux the
// Windows driver operations are carried out with termios and ioctl calls (comm_posix.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "serial/comm_types.h"
#include "serial/event_thread.h"
#include "serial/line_marks.h"
#include "serial/line_speed.h"
#include "serial/low_latency.h"
#include "serial/port_devices.h"
#include "serial/uucp_lock.h"

namespace serial {

class TCommWatch;
class NotificationQueue;
struct Notification;

class TComm {
  public:
    // Notifications are handed to `event_thread`; without one they run on the watcher
    // thread itself (for tools without an event loop).
    explicit TComm(EventThread* event_thread = nullptr);
    ~TComm();
    TComm(const TComm&) = delete;
    TComm& operator=(const TComm&) = delete;

    // Published properties with the defaults of the component.
    std::uint8_t Port() const { return port_; }
    void SetPort(std::uint8_t port) { port_ = port; }
    std::int32_t BaudRate() const { return baud_rate_; }
    void SetBaudRate(std::int32_t rate);
    std::uint32_t BaudRateUserDefined() const { return baud_user_; }
    void SetBaudRateUserDefined(std::uint32_t rate) { baud_user_ = rate; }
    TCommParityBits ParityBits() const { return parity_; }
    void SetParityBits(TCommParityBits parity);
    TCommByteSize ByteSize() const { return byte_size_; }
    void SetByteSize(TCommByteSize size);
    TCommStopBits StopBits() const { return stop_bits_; }
    void SetStopBits(TCommStopBits bits);
    TCommFlowControls FlowControls() const { return flow_; }
    void SetFlowControls(TCommFlowControls flow);
    std::uint16_t InQueueSize() const { return in_queue_; }
    void SetInQueueSize(std::uint16_t size) { in_queue_ = size; }
    std::uint16_t OutQueueSize() const { return out_queue_; }
    void SetOutQueueSize(std::uint16_t size) { out_queue_ = size; }
    std::int32_t ReceiveNotifySize() const { return receive_notify_; }
    void SetReceiveNotifySize(std::int32_t size);
    std::int32_t SendNotifySize() const { return send_notify_; }
    void SetSendNotifySize(std::int32_t size);
    TCommEventMask EventMask() const { return event_mask_; }
    void SetEventMask(TCommEventMask mask);
    bool DsrState() const;
    // The CTS line, as the far end's RTS drives it: nullopt where the line has no modem lines
    // (a pseudo-terminal) or the port is closed.
    std::optional<bool> CtsState() const;

    TCommNotifyEvent OnCommEvent;
    TCommNotifyRxTxEvent OnCommReceive;
    TCommNotifyRxTxEvent OnCommTransmit;
    // The line hung up while open (the adapter was unplugged): the watcher has ended and the
    // port stays open, unusable, until Close.
    TCommNotifyHangUpEvent OnCommHangUp;
    // The program's standard exception handling: an exception thrown by a notification
    // handler is passed here (the error box) and the watcher goes on.
    std::function<void(const std::exception&)> OnHandlerException;
    // One line in English for every failed open and every failed or stalled transfer: the
    // port, its device and the reason. The exceptions keep the component's own texts; this
    // is for the technician's terminal. Called on the thread that called Open, Read or Write,
    // or, for the bytes a notification takes in, on the thread that delivers it.
    std::function<void(const std::string& line)> OnDiagnostic;

    void Open();
    void Close();
    void Write(const void* buffer, std::uint32_t count);
    void Read(void* buffer, std::uint32_t count);
    // Drops what was received and not yet read and, when `unsent` too, what waits to be sent
    // (bytes the handshake holds back while nobody is on the line).
    void Purge(bool unsent);
    bool IsOpen() const { return fd_ >= 0; }
    // False once the watcher has ended: the port is closed, or it hung up while open.
    bool WatcherRunning() const;

    // The devices the "COM" + number ports stand for; the owner sets them before Open.
    void SetDevices(PortDevices devices) { devices_ = std::move(devices); }
    const PortDevices& Devices() const { return devices_; }
    // The device path COM<port> stands for (without a device set: /dev/ttyS<n-1>).
    std::string DevicePath(std::uint8_t port) const { return devices_.Path(port); }
    // "COM1 (/dev/ttyUSB0)": the port and the device it stands for now.
    std::string PortLabel(std::uint8_t port) const { return devices_.Label(port); }
    // Why the last Open failed, as its diagnostic line says it; empty once one succeeded.
    const std::string& WhyNotOpen() const { return why_not_open_; }

    // Where Open looks for the adapter's latency timer (tests point it at a folder of theirs).
    void SetUsbSerialDevices(std::string folder) { usb_serial_devices_ = std::move(folder); }

    // What the port's driver settings are now (for tests and diagnostics).
    int Handle() const { return fd_; }
    std::uint16_t XoffLimit() const { return xoff_limit_; }
    std::uint16_t XonLimit() const { return xon_limit_; }
    std::uint16_t DriverEventMask() const { return driver_mask_.load(); }

  protected:
    // The notifications the watcher raises; they run on the event thread.
    virtual void NotifyEvent(TCommEventMask mask);
    virtual void NotifyReceive();
    virtual void NotifyTransmit();
    virtual void NotifyHangUp();

  private:
    friend class TCommWatch;
    void ApplyRate();
    void ApplyNotifySizes();
    // Takes everything waiting in the driver into the received bytes, without the line-error
    // marks; returns the number of line errors found.
    std::size_t TakeWaiting();
    // Runs one notification on the delivering thread; a handler's exception goes to
    // OnHandlerException.
    void Dispatch(const Notification& n);
    void ReportHandlerException(const std::exception& e);
    void Diagnose(const std::string& line) const;
    // Puts the line's settings back as Open found them, closes the device, drops the lock.
    void ReleaseDevice();

    std::uint8_t port_ = 1;
    std::int32_t baud_rate_ = 9600;
    std::uint32_t baud_user_ = 9600;
    TCommParityBits parity_ = cpbNone;
    TCommByteSize byte_size_ = cbs8;
    TCommStopBits stop_bits_ = csb1;
    TCommFlowControls flow_{cfcRtsCts};
    std::uint16_t in_queue_ = 4096;
    std::uint16_t out_queue_ = 4096;
    std::int32_t receive_notify_ = 3072;
    std::int32_t send_notify_ = 1024;
    TCommEventMask event_mask_{};

    PortDevices devices_;
    std::string why_not_open_;
    int fd_ = -1;
    posix::LineSettings found_;      // the line's settings before Open changed them
    posix::LowLatency low_latency_;  // the driver's flags before Open asked for low latency
    std::string usb_serial_devices_ = posix::kUsbSerialDevices;
    UucpLock lock_;
    std::uint16_t xoff_limit_ = 0;
    std::uint16_t xon_limit_ = 0;
    std::atomic<std::uint16_t> driver_mask_{0};
    EventThread* event_thread_;
    std::shared_ptr<NotificationQueue> queue_;
    std::unique_ptr<TCommWatch> watch_;
    // Bytes taken from the driver and not yet read by the owner, marks stripped. Used on the
    // thread that handles the notifications, like Read.
    std::vector<std::uint8_t> received_;
    LineMarkDecoder marks_;
};

}  // namespace serial
