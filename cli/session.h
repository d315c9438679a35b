// One camera on one port, driven through the window's own link layer: the port component and
// its watcher thread, the receive parser, and the link supervisor with its acknowledgements and
// its reply supervision (a command unanswered for 10 s is sent again, and given up on 10 s
// later). The session stands where the window stands: it shows nothing, keeps the timers on
// Qt's event loop, and takes each confirmed reply where a page's decoder would. Each operation
// runs the event loop until it is over; the next command of a copy is sent from the reply's
// handling, as the window sends it.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "copies/eeprom_copy.h"
#include "datfile/dat_format.h"
#include "link/link_data.h"
#include "link/link_ui.h"
#include "link/supervisor.h"
#include "serial/comm.h"
#include "serial/qt_event_loop_poster.h"
#include "transactions/command_set.h"

namespace cli {

class Session : public camlink::LinkUi, public camlink::LinkTimers, public camlink::ReplySink {
  public:
    enum class Result {
        kDone,
        kRefused,      // the camera's reply status was not A0
        kNoCamera,     // the port could not be opened, or nothing answered the request
        kLost,         // the camera stopped answering: the supervision gave up
        kInterrupted,  // SIGINT or SIGTERM while waiting
    };

    // The port is COM1 of `devices`, opened as the window opens it. `trace`, when given,
    // records the line; it must outlive the session.
    explicit Session(const serial::PortDevices& devices, camlink::LineTrace* trace = nullptr);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the port (unless it is open and its line up) and sends ENQ; kDone once the camera
    // has sent its identification and ACK, kNoCamera when nothing did within `wait`. What the
    // camera sent before the ENQ went out (answers to earlier questions) is dropped first, and
    // with `unsent` also what still waits to be sent (ENQs the handshake held back while no
    // camera was on the line), so only the answer to this ENQ is taken.
    Result Connect(std::chrono::milliseconds wait, bool unsent = false);
    // Drops what the camera sends until the line has been quiet for `quiet` (answers to
    // earlier questions still on their way), at most for `longest`.
    Result Settle(std::chrono::milliseconds quiet, std::chrono::milliseconds longest);
    // False when the line's CTS says that nobody is on the far end; true where it says
    // somebody is, or where the line has no modem lines (a pseudo-terminal).
    bool FarEndPresent() const;
    // Lets go of the port.
    void Close();
    // Waits for `wait` or until Interrupt; kInterrupted when interrupted.
    Result Pause(std::chrono::milliseconds wait);
    // Ends any wait at once (connecting, a reply to a read, a pause) and stops a copy before
    // its next command; a block with the reset after it, and a line being written, are
    // completed first.
    void Interrupt();
    bool Interrupted() const { return interrupted_; }
    // Whether an interrupt now lets a copy finish what it writes (a block with its reset, a
    // line) rather than end at once.
    bool FinishesFirst() const { return loop_ != nullptr && !stops_at_once_; }

    // True once since the line hung up or could not be opened: the device went away, with the
    // camera or the adapter it was on. Cleared by asking.
    bool TakeLineGone() { return std::exchange(line_gone_, false); }

    const std::string& CameraId() const { return camera_id_; }
    // Why the last operation did not end kDone, in English; empty when it did.
    const std::string& Problem() const { return problem_; }
    // The address of the command the camera refused or did not answer (EEPROM reads).
    std::uint16_t LastAddress() const { return trans::SentAddress(link_); }

    // Progress: called with the number of words done after each confirmed reply.
    std::function<void(int done)> OnProgress;

    // Camera->PC: reads the addresses 0..255 of the EEPROM into `table` (all FFFF first).
    Result ReadEeprom(const copies::Eeprom& eeprom, copies::ReadBack& table);
    // Reads the words at `addresses` of the EEPROM with `device` byte, in that order.
    Result ReadWords(std::uint8_t device, const std::vector<std::uint16_t>& addresses,
                     std::vector<std::uint16_t>& words);
    // PC->Camera as the Data Write page: the block, its reply, then the camera reset, which
    // the camera completes with ACK alone. kRefused when the block's reply status was not A0
    // (the reset is sent all the same, as the window sends it).
    Result WriteBlock(const copies::BlockWrite& block);
    // Whether the camera took the last block (its reply's status was A0): a failure after it
    // was in the reset.
    bool BlockTaken() const { return block_taken_; }
    // PC->Camera line by line, as the Debug page's copy group: each line as a command with
    // count 15, the next after the reply; `lines_sent` counts the lines confirmed.
    Result WriteLines(datfile::DatInput& input, int& lines_sent);

    // camlink::LinkUi
    void SetStatusPanel(int panel, const std::string& text) override;
    void ShowMessage(const std::string& text, const std::string& title) override;
    void ShowException(const std::exception& e) override;
    void BusyCursor() override {}
    void NormalCursor() override {}
    void SetPageControlEnabled(bool) override {}
    void GiveBackPageControl() override;
    void FlashPanel5() override {}
    void SetWindowSize(int, int) override {}
    int OperatingMode() const override { return 0; }
    void Diagnostic(const std::string& line) override;

    // camlink::LinkTimers
    void SetSendTimerEnabled(bool enabled) override;
    void SetReplyTimerEnabled(bool enabled) override;
    void SetDeadtimerEnabled(bool enabled) override;
    void CloseWindow() override;

    // camlink::ReplySink
    void Trans_init(int step) override;
    void Trans_end() override;
    bool ReadSequenceRunning() const override { return false; }
    int TransStep() const override { return 0; }

  private:
    // Runs the event loop until Finish; `start` sends the operation's first command.
    Result Run(const std::function<void()>& start);
    void Finish(Result result);
    void Send(const trans::Command& command);
    // The reply of a copy's command: false, with the operation finished, unless it was
    // carried out and the copy may go on.
    bool Confirmed();

    // Where received bytes go: to the supervisor while an exchange is under way, otherwise
    // they are dropped (and traced): nothing the camera sends unasked touches a copy.
    enum class Receiving { kSupervisor, kDropped };
    void Received(serial::TComm& sender, std::uint16_t size);

    QObject context_;
    serial::QtEventLoopPoster event_loop_;
    serial::TComm comm_;
    camlink::LinkData link_;
    std::unique_ptr<camlink::LinkSupervisor> supervisor_;
    QTimer reply_timer_;
    QTimer dead_timer_;
    QTimer wait_timer_;
    QEventLoop* loop_ = nullptr;
    Result result_ = Result::kDone;
    bool finished_ = false;
    bool connecting_ = false;
    bool interrupted_ = false;
    // Whether the operation running may end at once when interrupted.
    bool stops_at_once_ = false;
    Receiving receiving_ = Receiving::kDropped;
    QTimer quiet_timer_;
    bool line_gone_ = false;
    bool block_taken_ = false;
    camlink::LineTrace* trace_;
    // What a confirmed reply or a completed command does next, by operation.
    std::function<void()> on_reply_;
    std::function<void()> on_released_;
    std::string camera_id_;
    std::string problem_;
};

}  // namespace cli
