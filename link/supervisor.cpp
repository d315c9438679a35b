#include "link/supervisor.h"

#include <utility>

#include "link/hex.h"
#include "link/line_trace.h"

namespace camlink {

namespace {
constexpr const char* kNotConnected = " Serial Port not connected ";
// Panel 0 while a reply is overdue: before the command is sent again, and after.
constexpr const char* kNoReplyWaiting = "No reply - waiting";
constexpr const char* kNoReplyRetrying = "No reply - retrying";
constexpr int kApplicationMode = 0;

// Counts a receive handler as running for as long as it is on the stack.
class Receiving {
  public:
    explicit Receiving(int& depth) : depth_(depth) { ++depth_; }
    ~Receiving() { --depth_; }
    Receiving(const Receiving&) = delete;
    Receiving& operator=(const Receiving&) = delete;

  private:
    int& depth_;
};
}  // namespace

LinkSupervisor::LinkSupervisor(LinkData& data, serial::TComm& comm, LinkUi& ui, LinkTimers& timers,
                               ReplySink& transactions, ReplyMatcher matcher)
    : d_(data),
      comm_(comm),
      ui_(ui),
      timers_(timers),
      trans_(transactions),
      matcher_(matcher),
      parser_(data, ui, [this](std::uint8_t /*nak*/) { AskForRepeat(); }) {
    parser_.SetOnReceiveError([this] {
        ++broken_since_send_;
        ReceiveError();
    });
}

void LinkSupervisor::Trans_Create() {
    d_.CameraId.clear();
    d_.LinkState = 0;
    ui_.SetStatusPanel(0, "Comm. Connecting");
    d_.ConnectAttempts = 0;
    tried_.clear();
    timers_.SetSendTimerEnabled(true);
    CnctDataLink(1, kBaud);
}

void LinkSupervisor::CnctDataLink(int port, std::uint16_t baud) {
    CloseLine();
    d_.CameraId.clear();  // the new line identifies its camera afresh
    comm_.SetBaudRate(baud);
    comm_.SetPort(static_cast<std::uint8_t>(port));
    ui_.SetStatusPanel(0, "COM" + std::to_string(port) + " - " + std::to_string(baud) + "bps");
    attempt_failed_ = false;
    try {
        comm_.Open();
    } catch (const std::exception& e) {
        attempt_failed_ = true;
        tried_.push_back(comm_.PortLabel(comm_.Port()) + ": " +
                         (comm_.WhyNotOpen().empty() ? std::string(e.what()) : comm_.WhyNotOpen()));
        if (d_.Trace)
            d_.Trace->PortOpenFailed(comm_.PortLabel(comm_.Port()), e.what());
        // No such port: the connection timer goes on to the next attempt or the give-up.
        ui_.ShowException(e);
        return;
    }
    if (d_.Trace)
        d_.Trace->PortOpened(comm_.PortLabel(comm_.Port()));
    IdEnq();
}

void LinkSupervisor::IdEnq() {
    SendSeq(ENQ);
}

void LinkSupervisor::SendSeq(std::uint8_t byte) {
    d_.CommandBusy = 1;
    ui_.BusyCursor();
    // Armed before the write, so a write that fails is still resent or given up on.
    Armed();
    Put(&byte, 1);
}

// Every byte the tool sends goes out here, so the line trace sees it.
void LinkSupervisor::Put(const std::uint8_t* bytes, std::size_t n) {
    if (d_.Trace)
        d_.Trace->Bytes(TraceDirection::kToCamera, bytes, n);
    comm_.Write(bytes, static_cast<std::uint32_t>(n));
}

void LinkSupervisor::SrCommand(int count) {
    if (d_.CommandBusy) {
        // The command in flight stays what TxFrame holds: its reply is decoded against it.
        d_.TxFrame = written_;
        ui_.SetStatusPanel(1, "Busy");
        return;
    }
    // The camera completes a reset with ACK alone.
    if (Payload(d_.TxFrame, 0) == 0xF1)
        d_.NoAckExpected = 1;
    block_in_flight_ = false;
    d_.CommandBusy = 1;
    ui_.SetPageControlEnabled(false);
    ui_.BusyCursor();
    FinishCommandFrame(d_.TxFrame, count);
    written_ = d_.TxFrame;
    repeats_asked_ = 0;
    broken_since_send_ = 0;
    Armed();
    Put(written_.data(), written_.size());
    if (ui_.OperatingMode() != kApplicationMode) {
        ui_.SetStatusPanel(1, BytesToHex(d_.TxFrame.data() + 1, kPayloadSize));
    }
}

bool LinkSupervisor::BeginBlock() {
    if (d_.CommandBusy) {
        ui_.SetStatusPanel(1, "Busy");
        return false;
    }
    d_.CommandBusy = 1;
    ui_.SetPageControlEnabled(false);
    ui_.BusyCursor();
    return true;
}

void LinkSupervisor::WriteBlock(const std::vector<std::uint8_t>& frame, std::size_t first_write) {
    block_in_flight_ = true;
    repeats_asked_ = 0;
    broken_since_send_ = 0;
    Armed();
    const std::size_t first = first_write < frame.size() ? first_write : frame.size();
    // One frame on the line, whatever the writes.
    if (d_.Trace)
        d_.Trace->Bytes(TraceDirection::kToCamera, frame.data(), frame.size());
    comm_.Write(frame.data(), static_cast<std::uint32_t>(first));
    if (first < frame.size()) {
        comm_.Write(frame.data() + first, static_cast<std::uint32_t>(frame.size() - first));
    }
}

void LinkSupervisor::Armed() {
    d_.ReplyTicks = kReplyTicks;
    d_.RetriesLeft = kReplyAllowance;
    // While connecting, SendTimer watches the line; once connected the reply timer does.
    if (d_.LinkState != 0)
        timers_.SetReplyTimerEnabled(true);
}

void LinkSupervisor::ReleaseBusy() {
    EndOverdue();
    d_.CommandBusy = 0;
    ui_.GiveBackPageControl();
    ui_.FlashPanel5();
    ui_.NormalCursor();
}

void LinkSupervisor::comm_rcv(serial::TComm& sender, std::uint16_t size) {
    const Receiving receiving(receiving_);
    const std::uint64_t line = line_;
    // Everything waiting comes in with one read. Should handling a byte throw (a port error
    // while answering), the bytes after it are parsed first with the next notification, in
    // arrival order, as if they had stayed in the driver's queue.
    std::vector<std::uint8_t> bytes = std::move(unparsed_);
    unparsed_.clear();
    const std::size_t carried = bytes.size();
    bytes.resize(carried + size);
    sender.Read(bytes.data() + carried, size);
    if (d_.Trace)
        d_.Trace->Bytes(TraceDirection::kFromCamera, bytes.data() + carried, size);
    if (given_up_)
        return;
    std::size_t next = 0;
    try {
        while (next < bytes.size()) {
            const int result = parser_.r_data(bytes[next++]);
            if (result >= 0)
                HandleResult(result);
            // Timers run while a box of this handler is open: if one of them has closed the
            // line or moved to the other port meanwhile, the bytes left belong to a line that
            // is gone.
            if (line != line_ || !comm_.IsOpen())
                return;
        }
    } catch (...) {
        if (line == line_) {
            unparsed_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(next), bytes.end());
        }
        throw;
    }
}

void LinkSupervisor::HandleResult(int result) {
    if (result == ETX)
        repeats_asked_ = 0;
    switch (d_.LinkState) {
        case 0:
            if (result != ACK) {
                TraceIgnored(result, "the camera has not answered the enquiry yet");
                return;
            }
            if (d_.NoAckExpected) {
                d_.ReplyTicks = -1;
                d_.NoAckExpected = 0;
                ReleaseBusy();
            } else {
                LinkUp();
            }
            return;

        case 1:
            if (result != ACK) {
                // A frame or NAK nobody waits for is ignored.
                TraceIgnored(result, d_.CommandBusy ? "the command's ACK is awaited"
                                                    : "no command is waiting for an answer");
                return;
            }
            if (d_.NoAckExpected) {
                d_.ReplyTicks = -1;
                d_.NoAckExpected = 0;
                timers_.SetReplyTimerEnabled(false);
                ReleaseBusy();
            } else {
                d_.LinkState = 2;
            }
            return;

        case 2:
            if (result == ETX) {
                if (!TakenAsReply())
                    return;
                receive_errors_ = 0;
                if (ui_.OperatingMode() != kApplicationMode) {
                    ui_.SetStatusPanel(2, BytesToHex(d_.RxFrame.data() + 1, kPayloadSize));
                }
                SendSeq(ACK);
                d_.ReplyTicks = -1;
                timers_.SetReplyTimerEnabled(false);
                d_.LinkState = 1;
                ReleaseBusy();
                trans_.Trans_end();
                if (trans_.ReadSequenceRunning())
                    trans_.Trans_init(trans_.TransStep() + 1);
            } else {
                // A control byte where the reply frame is due; the command stays pending.
                d_.LinkState = 1;
                if (d_.Trace)
                    d_.Trace->Event(
                        "link", std::string(ControlByteName(static_cast<std::uint8_t>(result))) +
                                    " where the reply was due (\"comm LINK_STATUS\"): the "
                                    "command waits for its ACK again");
                ui_.ShowMessage("comm LINK_STATUS", "Comm error");
                ReceiveError();
            }
            return;

        default:
            return;
    }
}

bool LinkSupervisor::TakenAsReply() {
    std::string what;
    if (block_in_flight_) {
        // The camera answers a block with a reply frame, whose status alone is read.
        if (d_.RxFrame[0] == STX)
            return true;
        what = "a short frame " + BytesToHex(d_.RxFrame.data() + 1, 2) +
               " while the block's reply is awaited";
    } else if (matcher_(written_, d_.RxFrame, &what)) {
        return true;
    }
    // A camera that missed the ACK of its last reply sends that reply again; another device or
    // noise may send anything. Acknowledged as every good frame is, and the reply awaited is
    // still awaited: its supervision runs on as if nothing had come.
    const std::uint8_t ack = ACK;
    Put(&ack, 1);
    if (d_.Trace)
        d_.Trace->Event("link", what + ": not taken");
    ReceiveError();
    return false;
}

// A frame failed its CRC: NAK asks the camera to send it again.
void LinkSupervisor::AskForRepeat() {
    if (++repeats_asked_ > kRepeatAllowance) {
        // A camera whose every copy arrives damaged would otherwise be asked for ever.
        GiveUp("the camera's reply on " + comm_.PortLabel(comm_.Port()) +
               " arrived damaged (wrong check sum) each time it was asked for again");
        return;
    }
    if (d_.CommandBusy) {
        // The command waits for this reply; the supervision watches for the repeat.
        SendSeq(NAK);
        return;
    }
    // Nobody waits for the frame: asking for it again makes nothing busy and leaves nothing
    // to resend.
    const std::uint8_t nak = NAK;
    Put(&nak, 1);
}

void LinkSupervisor::LinkUp() {
    timers_.SetSendTimerEnabled(false);
    // Shown as the terminal shows it: a control character from the camera is no key the window
    // or the desktop may act on, and the technician reads which byte it was.
    const std::string camera = PrintableText(d_.CameraId);
    ui_.SetStatusPanel(3, camera);
    ui_.Diagnostic("connected to " + (camera.empty() ? "a camera without identification" : camera) +
                   " on " + comm_.PortLabel(comm_.Port()));
    ui_.ShowConnected(camera, comm_.DevicePath(comm_.Port()));
    ui_.SetWindowSize(640, 480);
    d_.CommandBusy = 0;
    ui_.FlashPanel5();
    ui_.NormalCursor();
    d_.LinkState = 1;
    // The identification request is answered: its supervision ends here, before the page's
    // first read is sent, so that read is watched like every other command.
    d_.ReplyTicks = -1;
    trans_.Trans_init(0);
    // When that read went out the tabs wait for its reply (ReleaseBusy gives them back), so the
    // reply reaches its own page and no page is read from the middle.
    if (!d_.CommandBusy)
        ui_.GiveBackPageControl();
}

void LinkSupervisor::SendTimerTimer() {
    if (++d_.ConnectTicks <= kTicksPerPort)
        return;
    d_.ConnectTicks = 0;
    if (!attempt_failed_)
        tried_.push_back(comm_.PortLabel(comm_.Port()) + ": no camera answered within 3 s");
    CloseLine();
    if (++d_.ConnectAttempts == 1) {
        ui_.Diagnostic("no camera answered on " + comm_.PortLabel(1) + " within 3 s; trying " +
                       comm_.PortLabel(2));
        CnctDataLink(2, kBaud);
        return;
    }
    timers_.SetSendTimerEnabled(false);
    std::string details;
    for (const std::string& attempt : tried_)
        details += (details.empty() ? "" : "\n") + attempt;
    GiveUp("no camera answered on " + comm_.PortLabel(1) + " or " + comm_.PortLabel(2), details);
}

void LinkSupervisor::ReplyTimerTimer() {
    if (d_.LinkState == 0 || d_.ReplyTicks == -1) {
        timers_.SetReplyTimerEnabled(false);
        return;
    }
    // While a box of the receive handling is open, what the camera sent waits behind it: the
    // reply may well have come, so it is not overdue.
    if (receiving_ > 0)
        return;
    if (--d_.ReplyTicks == kReplyTicks - kOverdueTicks && !overdue_shown_) {
        KeepPanelBeforeOverdue();
        ui_.SetStatusPanel(0, kNoReplyWaiting);
    }
    if (d_.ReplyTicks != -1)
        return;
    const std::string port = comm_.PortLabel(comm_.Port());
    if (--d_.RetriesLeft <= 0) {
        // Replies that came broken are not a camera that stopped answering: noise, the line
        // speed or the cable.
        if (broken_since_send_ > 0) {
            GiveUp("every reply from the camera on " + port + " to " +
                   (block_in_flight_ ? std::string("an EEPROM block") : "a command sent twice") +
                   " arrived broken (" + std::to_string(broken_since_send_) +
                   " broken frames, not one good)");
        } else if (block_in_flight_) {
            GiveUp("the camera on " + port + " stopped answering (an EEPROM block got no reply)");
        } else {
            GiveUp("the camera on " + port +
                   " stopped answering (a command sent twice got no reply)");
        }
        return;
    }
    if (block_in_flight_) {
        // A block is written once only: its reply is waited for once more.
        ui_.Diagnostic("no reply from the camera on " + port +
                       " to the EEPROM block for 10 s; waiting 10 s more (a block is never "
                       "sent twice)");
        if (d_.Trace)
            d_.Trace->Event("link", "no reply to the block within 10 s (" + WhatCame() +
                                        "): waiting once more; a block is never sent twice");
        d_.ReplyTicks = kReplyTicks;
        return;
    }
    ui_.Diagnostic("no reply from the camera on " + port + " for 10 s; sending the command again");
    KeepPanelBeforeOverdue();
    ui_.SetStatusPanel(0, kNoReplyRetrying);
    // Send the command once more. The camera acknowledges it afresh, so the exchange
    // starts again from waiting for that ACK, and a frame begun before is dead.
    const std::string came = WhatCame();
    d_.LinkState = 1;
    d_.ReplyTicks = kReplyTicks;
    parser_.Restart();
    if (d_.Trace)
        d_.Trace->Resend(came);
    Put(written_.data(), written_.size());
}

// What the camera sent for the command in flight, for the trace's line on a resend.
std::string LinkSupervisor::WhatCame() const {
    if (broken_since_send_ > 0)
        return std::to_string(broken_since_send_) + " broken frames and no good reply";
    return d_.LinkState == 2 ? "the camera's ACK came, its reply did not"
                             : "nothing came, not even the ACK";
}

void LinkSupervisor::TraceIgnored(int result, const char* why) {
    if (d_.Trace == nullptr)
        return;
    const std::string what = result != ETX ? ControlByteName(static_cast<std::uint8_t>(result))
                             : d_.RxFrame[0] == STX ? "a reply frame"
                                                    : "a short frame";
    d_.Trace->Event("link", what + " ignored: " + why);
}

void LinkSupervisor::KeepPanelBeforeOverdue() {
    if (std::exchange(overdue_shown_, true))
        return;
    panel_before_overdue_ = ui_.StatusPanelText(0);
}

// The reply has come: panel 0 shows again what it showed before, unless something newer (a
// damaged frame's "ERROR SEQ = ") has taken its place meanwhile.
void LinkSupervisor::EndOverdue() {
    if (!std::exchange(overdue_shown_, false))
        return;
    const std::string now = ui_.StatusPanelText(0);
    if (now == kNoReplyWaiting || now == kNoReplyRetrying)
        ui_.SetStatusPanel(0, panel_before_overdue_);
}

// Nothing of the line just closed is parsed any more, whoever opens the next one.
void LinkSupervisor::CloseLine() {
    const bool was_open = comm_.IsOpen();
    comm_.Close();  // once what was written has left
    if (d_.Trace && was_open)
        d_.Trace->PortClosed(comm_.PortLabel(comm_.Port()));
    ++line_;
    unparsed_.clear();
    parser_.Restart();
    repeats_asked_ = 0;
    receive_errors_ = 0;
}

// Once only: while its box is open the line is given up on, so what still arrives on it (a
// late reply, damaged frames, the hang-up that follows) is neither answered nor given up on
// a second time, and no command goes out to a camera the operator has been told is lost.
void LinkSupervisor::GiveUp(const std::string& why, const std::string& details) {
    if (given_up_)
        return;
    given_up_ = true;
    if (d_.Trace)
        d_.Trace->GiveUp(why);
    ui_.Diagnostic("giving up: " + why);
    timers_.SetReplyTimerEnabled(false);
    ui_.ShowGiveUp(kNotConnected, "Comm.ERR", details.empty() ? why : details);
    CloseLine();
    timers_.CloseWindow();
}

void LinkSupervisor::Comm1CommEvent(serial::TComm& /*sender*/, serial::TCommEventMask /*mask*/) {
    if (d_.Trace)
        d_.Trace->LineError(comm_.PortLabel(comm_.Port()));
    if (given_up_)
        return;
    const Receiving receiving(receiving_);
    ui_.ShowMessage("Framing ERR.", "Comm error");
    ReceiveError();
}

// Each receive error raises a box, and the supervision waits while one is open: a line that
// brings nothing but garbage would keep the operator closing boxes for ever.
void LinkSupervisor::ReceiveError() {
    if (++receive_errors_ < kReceiveErrorLimit)
        return;
    GiveUp("the line on " + comm_.PortLabel(comm_.Port()) + " brought " +
           std::to_string(receive_errors_) +
           " receive errors in a row and not one reply to the command (noise, another line "
           "speed, another device sending, or replies to other commands)");
}

void LinkSupervisor::Comm1CommHangUp(serial::TComm& /*sender*/) {
    if (d_.Trace)
        d_.Trace->HangUp(comm_.PortLabel(comm_.Port()));
    // While connecting, the connection timer moves on to the next port or gives up itself.
    if (d_.LinkState == 0)
        return;
    // The camera's line is gone (adapter unplugged): nothing sent will be answered.
    timers_.SetReplyTimerEnabled(false);
    GiveUp(comm_.PortLabel(comm_.Port()) +
           " hung up (the adapter was unplugged or the line closed)");
}

void LinkSupervisor::ClosePort() {
    CloseLine();
}

void LinkSupervisor::DeadtimerTimer() {
    timers_.SetDeadtimerEnabled(false);
    CloseLine();
    timers_.CloseWindow();
}

}  // namespace camlink
