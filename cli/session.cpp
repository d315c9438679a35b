#include "cli/session.h"

#include <cstdio>

#include "cli/report.h"
#include "link/hex.h"
#include "link/line_trace.h"

namespace cli {

Session::Session(const serial::PortDevices& devices, camlink::LineTrace* trace)
    : event_loop_(&context_), comm_(&event_loop_), trace_(trace) {
    comm_.SetDevices(devices);
    comm_.SetEventMask({serial::evErr});
    comm_.OnCommReceive = [this](serial::TComm& sender, std::uint16_t size) {
        Received(sender, size);
    };
    comm_.OnCommEvent = [this](serial::TComm& sender, serial::TCommEventMask mask) {
        supervisor_->Comm1CommEvent(sender, mask);
    };
    comm_.OnCommHangUp = [this](serial::TComm& sender) {
        line_gone_ = true;
        supervisor_->Comm1CommHangUp(sender);
    };
    comm_.OnHandlerException = [this](const std::exception& e) { ShowException(e); };
    comm_.OnDiagnostic = [this](const std::string& line) { Diagnostic(line); };

    reply_timer_.setInterval(camlink::LinkSupervisor::kTickMs);
    reply_timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&reply_timer_, &QTimer::timeout, &context_,
                     [this] { supervisor_->ReplyTimerTimer(); });
    dead_timer_.setSingleShot(true);
    QObject::connect(&dead_timer_, &QTimer::timeout, &context_,
                     [this] { supervisor_->DeadtimerTimer(); });
    quiet_timer_.setSingleShot(true);
    QObject::connect(&quiet_timer_, &QTimer::timeout, &context_, [this] {
        if (!connecting_ && !finished_)
            Finish(Result::kDone);
    });
    wait_timer_.setSingleShot(true);
    QObject::connect(&wait_timer_, &QTimer::timeout, &context_, [this] {
        if (connecting_) {
            char seconds[16];
            std::snprintf(seconds, sizeof seconds, "%.1f", wait_timer_.interval() / 1000.0);
            problem_ = "no camera answered within " + std::string(seconds) + " s";
            Finish(Result::kNoCamera);
        } else {
            Finish(Result::kDone);
        }
    });
}

Session::~Session() {
    Close();
}

void Session::Close() {
    reply_timer_.stop();
    if (supervisor_) {
        supervisor_->ClosePort();
    } else {
        comm_.Close();
    }
}

void Session::Received(serial::TComm& sender, std::uint16_t size) {
    if (receiving_ == Receiving::kSupervisor) {
        supervisor_->comm_rcv(sender, size);
        return;
    }
    std::vector<std::uint8_t> bytes(size);
    sender.Read(bytes.data(), size);
    if (trace_ != nullptr) {
        trace_->Bytes(camlink::TraceDirection::kFromCamera, bytes.data(), bytes.size());
        trace_->Event("link", "dropped: no exchange awaits these bytes");
    }
    if (quiet_timer_.isActive())
        quiet_timer_.start();
}

Session::Result Session::Connect(std::chrono::milliseconds wait, bool unsent) {
    // The port stays open from one question to the next, as the window keeps it: it is opened
    // afresh only when it is not open or its line has hung up.
    const bool reopen = !comm_.IsOpen() || !comm_.WatcherRunning();
    reply_timer_.stop();
    // A supervisor that gave up on a camera stays given up: each connection gets a fresh one.
    link_ = camlink::LinkData{};
    link_.Trace = trace_;
    supervisor_ = std::make_unique<camlink::LinkSupervisor>(link_, comm_, *this, *this, *this,
                                                            trans::AnswersCommand);
    camera_id_.clear();
    connecting_ = true;
    stops_at_once_ = true;
    const Result result = Run([&] {
        if (interrupted_) {
            Finish(Result::kInterrupted);
            return;
        }
        wait_timer_.start(static_cast<int>(wait.count()));
        receiving_ = Receiving::kSupervisor;
        if (!reopen) {
            // Notifications posted before this call have been handled (and dropped) by now.
            comm_.Purge(unsent);
            supervisor_->IdEnq();
            return;
        }
        supervisor_->Trans_Create();
        if (!comm_.IsOpen()) {
            line_gone_ = true;
            Finish(Result::kNoCamera);
        }
    });
    connecting_ = false;
    wait_timer_.stop();
    return result;
}

Session::Result Session::Settle(std::chrono::milliseconds quiet,
                                std::chrono::milliseconds longest) {
    stops_at_once_ = true;
    return Run([&] {
        if (interrupted_) {
            Finish(Result::kInterrupted);
            return;
        }
        quiet_timer_.start(static_cast<int>(quiet.count()));
        wait_timer_.start(static_cast<int>(longest.count()));
    });
}

bool Session::FarEndPresent() const {
    return comm_.CtsState().value_or(true);
}

Session::Result Session::Pause(std::chrono::milliseconds wait) {
    stops_at_once_ = true;
    return Run([&] {
        if (interrupted_) {
            Finish(Result::kInterrupted);
            return;
        }
        wait_timer_.start(static_cast<int>(wait.count()));
    });
}

void Session::Interrupt() {
    interrupted_ = true;
    // A wait ends now; a copy stops before its next command.
    if (loop_ != nullptr && stops_at_once_) {
        wait_timer_.stop();
        quiet_timer_.stop();
        Finish(Result::kInterrupted);
    }
}

Session::Result Session::Run(const std::function<void()>& start) {
    finished_ = false;
    result_ = Result::kDone;
    problem_.clear();
    QEventLoop loop;
    loop_ = &loop;
    try {
        start();
    } catch (const std::exception& e) {
        ShowException(e);
    }
    if (!finished_)
        loop.exec();
    loop_ = nullptr;
    stops_at_once_ = false;
    receiving_ = Receiving::kDropped;
    wait_timer_.stop();
    quiet_timer_.stop();
    on_reply_ = nullptr;
    on_released_ = nullptr;
    return result_;
}

void Session::Finish(Result result) {
    if (finished_)
        return;
    if (result == Result::kInterrupted)
        problem_ = "interrupted";
    finished_ = true;
    result_ = result;
    // What comes after the end of the operation is no longer awaited.
    receiving_ = Receiving::kDropped;
    if (loop_ != nullptr)
        loop_->quit();
}

void Session::Send(const trans::Command& command) {
    supervisor_->SrCommand(trans::Load(link_.TxFrame, command));
}

bool Session::Confirmed() {
    if (trans::Done(link_))
        return true;
    problem_ = copies::CameraRefused(link_);
    Finish(Result::kRefused);
    return false;
}

Session::Result Session::ReadEeprom(const copies::Eeprom& eeprom, copies::ReadBack& table) {
    table.fill(0xFFFF);
    int done = 0;
    on_reply_ = [&] {
        if (!Confirmed())
            return;
        const bool more = copies::StoreAndStepRead(link_, table);
        if (OnProgress)
            OnProgress(++done);
        if (!more) {
            Finish(Result::kDone);
        } else if (interrupted_) {
            Finish(Result::kInterrupted);
        } else {
            supervisor_->SrCommand(4);
        }
    };
    stops_at_once_ = true;
    return Run([&] {
        receiving_ = Receiving::kSupervisor;
        Send(trans::cmd::EepromRead(eeprom.device, 0));
    });
}

Session::Result Session::ReadWords(std::uint8_t device, const std::vector<std::uint16_t>& addresses,
                                   std::vector<std::uint16_t>& words) {
    words.clear();
    if (addresses.empty())
        return Result::kDone;
    on_reply_ = [&] {
        if (!Confirmed())
            return;
        words.push_back(trans::ReplyWord(link_, 4));
        if (OnProgress)
            OnProgress(static_cast<int>(words.size()));
        if (words.size() == addresses.size()) {
            Finish(Result::kDone);
        } else if (interrupted_) {
            Finish(Result::kInterrupted);
        } else {
            Send(trans::cmd::EepromRead(device, addresses[words.size()]));
        }
    };
    stops_at_once_ = true;
    return Run([&] {
        receiving_ = Receiving::kSupervisor;
        Send(trans::cmd::EepromRead(device, addresses.front()));
    });
}

Session::Result Session::WriteBlock(const copies::BlockWrite& block) {
    block_taken_ = false;
    on_reply_ = [&] {
        // The reset goes out at once, whatever the reply says, as the window sends it.
        block_taken_ = trans::Done(link_);
        if (!block_taken_) {
            problem_ = copies::BlockRefused(link_.R(0));
        }
        on_reply_ = nullptr;
        on_released_ = [&] { Finish(block_taken_ ? Result::kDone : Result::kRefused); };
        Send(trans::cmd::CameraReset());
    };
    return Run([&] {
        receiving_ = Receiving::kSupervisor;
        if (supervisor_->BeginBlock())
            supervisor_->WriteBlock(block.frame, block.first_write);
    });
}

Session::Result Session::WriteLines(datfile::DatInput& input, int& lines_sent) {
    std::string line;
    lines_sent = 0;
    on_reply_ = [&] {
        if (!Confirmed())
            return;
        ++lines_sent;
        if (OnProgress)
            OnProgress(lines_sent);
        if (interrupted_) {
            Finish(Result::kInterrupted);
        } else if (copies::ReadLineIntoFrame(input, line, link_.TxFrame) == 1) {
            supervisor_->SrCommand(static_cast<int>(camlink::kPayloadSize));
        } else {
            Finish(Result::kDone);
        }
    };
    return Run([&] {
        receiving_ = Receiving::kSupervisor;
        if (copies::ReadLineIntoFrame(input, line, link_.TxFrame) == 1) {
            supervisor_->SrCommand(static_cast<int>(camlink::kPayloadSize));
        } else {
            Finish(Result::kDone);
        }
    });
}

void Session::SetStatusPanel(int /*panel*/, const std::string& /*text*/) {}

void Session::ShowMessage(const std::string& text, const std::string& title) {
    // The operation is over: what the supervisor still parses of the same read (a camera's
    // answers to earlier questions) is noise the station ignores; the trace has it.
    if (receiving_ == Receiving::kDropped)
        return;
    // The supervisor's give-up box comes with its reason through Diagnostic; the others are
    // receive errors the supervision recovers from, said on the terminal as they happen.
    if (title == "Comm.ERR")
        return;
    Say(comm_.DevicePath(1) + ": warning: " + title + ": " + text);
}

void Session::ShowException(const std::exception& e) {
    if (problem_.empty())
        problem_ = e.what();
    // A port that cannot be opened is a camera not found; any other failure of the port
    // (a write that does not go out) loses the camera.
    if (!connecting_)
        Finish(Result::kLost);
}

void Session::GiveBackPageControl() {
    if (on_released_ && !link_.CommandBusy)
        on_released_();
}

void Session::Diagnostic(const std::string& line) {
    // The reply supervision's waiting and resending is worth seeing as it happens.
    if (line.rfind("no reply", 0) == 0) {
        Say(comm_.DevicePath(1) + ": warning: " + line);
    }
    // The port's and the supervisor's reasons: the last one says why the operation failed.
    problem_ = line;
}

void Session::SetSendTimerEnabled(bool /*enabled*/) {
    // The connection waits as long as the operation says (Connect), on the one port given.
}

void Session::SetReplyTimerEnabled(bool enabled) {
    if (!enabled) {
        reply_timer_.stop();
    } else if (!reply_timer_.isActive()) {
        reply_timer_.start();
    }
}

void Session::SetDeadtimerEnabled(bool enabled) {
    if (enabled) {
        dead_timer_.start(1);
    } else {
        dead_timer_.stop();
    }
}

void Session::CloseWindow() {
    reply_timer_.stop();
    if (problem_.empty())
        problem_ = "the camera stopped answering";
    Finish(connecting_ ? Result::kNoCamera : Result::kLost);
}

void Session::Trans_init(int /*step*/) {
    // The link is up: the camera has identified itself.
    if (connecting_) {
        camera_id_ = link_.CameraId;
        Finish(Result::kDone);
    }
}

void Session::Trans_end() {
    if (on_reply_) {
        const auto handler = on_reply_;
        handler();
    }
}

}  // namespace cli
