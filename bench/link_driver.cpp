/*
 * Builds the real link stack around a faked window and drives it to measure command exchanges.
 * TComm maps COM1 to `device` and hands port events to the Qt loop, where the supervisor parses
 * them. CommandLoop is the supervisor's reply sink: the link-up read sends the first command, and
 * each good reply's end sends the next until warm-up plus timed exchanges are done, then stops the
 * span and leaves the loop with 0. Failures, from the fake UI, the fake timers or the stall check,
 * leave it with 1 and put their reason in the Measurement.
 */
#include "bench/link_driver.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <utility>

#include "link/link_data.h"
#include "link/link_ui.h"
#include "link/supervisor.h"
#include "serial/comm.h"
#include "serial/qt_event_loop_poster.h"
#include "transactions/command_set.h"

namespace bench {

namespace {

// A run that goes wrong ends the event loop with the reason instead of showing a box.
class Failures {
  public:
    explicit Failures(Measurement& m) : m_(m) {}
    void Fail(const std::string& why) {
        // Only the first reason is kept, so a later call, such as the stall check firing after a
        // refusal, cannot overwrite it.
        if (m_.failure.empty())
            m_.failure = why;
        QCoreApplication::exit(1);
    }

  private:
    Measurement& m_;
};

class QuietUi : public camlink::LinkUi {
  public:
    explicit QuietUi(Failures& failures) : failures_(failures) {}
    void SetStatusPanel(int, const std::string&) override {}
    void ShowMessage(const std::string& text, const std::string& title) override {
        failures_.Fail(title + ": " + text);
    }
    void ShowException(const std::exception& e) override { failures_.Fail(e.what()); }
    void BusyCursor() override {}
    void NormalCursor() override {}
    void SetPageControlEnabled(bool) override {}
    void FlashPanel5() override {}
    void SetWindowSize(int, int) override {}
    int OperatingMode() const override { return 0; }  // Application: no hexadecimal echo

  private:
    Failures& failures_;
};

class NoTimers : public camlink::LinkTimers {
  public:
    explicit NoTimers(Failures& failures) : failures_(failures) {}
    void SetSendTimerEnabled(bool) override {}
    void SetReplyTimerEnabled(bool) override {}
    void SetDeadtimerEnabled(bool) override {}
    // Giving up reaches the window as a request to close; here that ends the run as a failure.
    void CloseWindow() override { failures_.Fail("the link layer gave up"); }

  private:
    Failures& failures_;
};

// The transaction engine's place: the link-up read and every reply's end send the next
// command at once, until the timed exchanges are done.
class CommandLoop : public camlink::ReplySink {
  public:
    CommandLoop(camlink::LinkData& data, Measurement& m, Failures& failures, int warmup,
                int exchanges, const std::array<std::uint8_t, 3>& payload, Span span)
        : d_(data),
          m_(m),
          failures_(failures),
          warmup_(warmup),
          total_(warmup + exchanges),
          payload_(payload),
          span_(std::move(span)) {}

    void Attach(camlink::LinkSupervisor& supervisor) { supervisor_ = &supervisor; }
    int Completed() const { return completed_; }

    void Trans_init(int) override {
        // With no warm-up the span starts before the first command; otherwise Trans_end starts it
        // once warm-up replies are counted.
        if (warmup_ == 0)
            span_.Start();
        Send();
    }
    void Trans_end() override {
        // Any other status ends the run here, without another command and without counting the
        // reply.
        if (d_.R(0) != camlink::kStatusDone) {
            failures_.Fail("the camera refused the command");
            return;
        }
        ++completed_;
        if (completed_ == warmup_)
            span_.Start();
        // With warm-up 200 and 2000 exchanges, total_ is 2200: the span starts after the 200th
        // reply, the loop ends after the 2200th, and m_.exchanges is 2000.
        if (completed_ < total_) {
            Send();
            return;
        }
        m_.exchanges = total_ - warmup_;
        // Flushing before Stop puts the writing of every traced line inside the timed span.
        if (d_.Trace)
            d_.Trace->Flush();
        span_.Stop(m_);
        QCoreApplication::exit(0);
    }
    bool ReadSequenceRunning() const override { return false; }
    int TransStep() const override { return 0; }

  private:
    // Writes the payload into the outgoing frame and has the supervisor send a command of that
    // length; Attach must have run first, or supervisor_ is null.
    void Send() {
        for (std::size_t i = 0; i < payload_.size(); ++i) {
            camlink::Payload(d_.TxFrame, static_cast<int>(i)) = payload_[i];
        }
        supervisor_->SrCommand(static_cast<int>(payload_.size()));
    }

    camlink::LinkData& d_;
    Measurement& m_;
    Failures& failures_;
    const int warmup_;
    const int total_;
    const std::array<std::uint8_t, 3> payload_;
    Span span_;
    camlink::LinkSupervisor* supervisor_ = nullptr;
    int completed_ = 0;
};

// Ends a run whose camera has stopped answering; a healthy run never comes near it.
constexpr int kStallCheckMs = 3000;

}  // namespace

Measurement RunLinkLayer(const std::string& device, int warmup, int exchanges,
                         const std::array<std::uint8_t, 3>& payload, std::function<Usage()> camera,
                         camlink::LineTrace* trace) {
    Measurement m;
    Failures failures(m);
    QObject context;
    serial::QtEventLoopPoster event_thread(&context);
    camlink::LinkData data;
    data.Trace = trace;
    serial::TComm comm(&event_thread);
    serial::PortDevices devices;
    devices.Set(1, device);
    comm.SetDevices(devices);
    QuietUi ui(failures);
    NoTimers timers(failures);
    CommandLoop loop(data, m, failures, warmup, exchanges, payload, Span(std::move(camera)));
    camlink::LinkSupervisor supervisor(data, comm, ui, timers, loop, trans::AnswersCommand);
    // Each needs the other, so the loop learns its supervisor only after both exist.
    loop.Attach(supervisor);

    comm.SetEventMask({serial::evErr});
    comm.OnCommReceive = [&](serial::TComm& sender, std::uint16_t size) {
        supervisor.comm_rcv(sender, size);
    };
    comm.OnCommEvent = [&](serial::TComm& sender, serial::TCommEventMask mask) {
        supervisor.Comm1CommEvent(sender, mask);
    };
    // An exception in a port handler ends the run through the fake UI, like a shown error.
    comm.OnHandlerException = [&](const std::exception& e) { ui.ShowException(e); };

    QTimer stall;
    // Every 3 s the completed count is compared with the last check's; starting at -1, a run with
    // no reply at all fails at the second check, after 6 s.
    int seen = -1;
    QObject::connect(&stall, &QTimer::timeout, [&] {
        if (loop.Completed() == seen)
            failures.Fail("the exchange stalled");
        seen = loop.Completed();
    });
    stall.start(kStallCheckMs);

    // Posted so the connection starts once exec runs the loop; exec returns when the run exits
    // with 0 or 1.
    QTimer::singleShot(0, &context, [&] { supervisor.Trans_Create(); });
    QCoreApplication::exec();
    comm.Close();
    return m;
}

}  // namespace bench
