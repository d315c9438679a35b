// The link supervisor: connects to the camera and identifies it, runs the acknowledgement
// of every command, and watches over replies so that a silent camera never leaves the tool
// busy for ever. Everything here runs on the window's event thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/link_data.h"
#include "link/link_ui.h"
#include "link/rx_parser.h"
#include "serial/comm.h"

namespace camlink {

class LinkSupervisor {
  public:
    // The tick of SendTimer and of the reply timer: every interval below counts in it, the
    // resend after about 10 s among them. The window and the command line run their timers at it.
    static constexpr int kTickMs = 500;
    // Intervals of the window's timers, in ticks.
    static constexpr int kTicksPerPort = 5;     // COM2 on the sixth tick
    static constexpr int kReplyTicks = 20;      // a reply is overdue on the 21st tick
    static constexpr int kReplyAllowance = 2;   // time-outs before giving up
    static constexpr int kRepeatAllowance = 3;  // NAKs in a row for one reply
    static constexpr int kOverdueTicks = 4;     // a reply is overdue after about 2 s
    // Receive errors (a damaged frame, a line error, a control byte where a reply was due, a
    // good frame that is not the reply awaited) in a row without one reply between them: the
    // line is given up on at the fifth.
    static constexpr int kReceiveErrorLimit = 5;
    static constexpr std::uint16_t kBaud = 9600;

    // `matcher` tells the reply to the command in flight from any other good frame.
    LinkSupervisor(LinkData& data, serial::TComm& comm, LinkUi& ui, LinkTimers& timers,
                   ReplySink& transactions, ReplyMatcher matcher);

    void Trans_Create();
    void CnctDataLink(int port, std::uint16_t baud);
    void IdEnq();
    void SendSeq(std::uint8_t byte);
    // Sends the command now in TxFrame with `count` meaningful payload bytes.
    void SrCommand(int count);
    // A block frame (an EEPROM image) goes out in two calls, so the page can show progress
    // around the write. BeginBlock is refused with "Busy" like a command; WriteBlock writes
    // the frame, its first `first_write` bytes first, and watches for the reply. A block is
    // never written again: the reply supervision only waits for it.
    bool BeginBlock();
    void WriteBlock(const std::vector<std::uint8_t>& frame, std::size_t first_write);
    void ReleaseBusy();

    void comm_rcv(serial::TComm& sender, std::uint16_t size);
    void Comm1CommEvent(serial::TComm& sender, serial::TCommEventMask mask);
    void Comm1CommHangUp(serial::TComm& sender);
    void SendTimerTimer();
    void ReplyTimerTimer();
    void DeadtimerTimer();

    // Closes the port at the program's end, as every other way the supervisor closes it.
    void ClosePort();

    RxParser& Parser() { return parser_; }

  private:
    void Armed();  // a send arms the reply supervision
    void LinkUp();
    void HandleResult(int result);
    // A good frame while a reply is awaited: true when it is that reply. One that is not is
    // acknowledged, said in the trace and counted as a receive error; the wait goes on.
    bool TakenAsReply();
    void AskForRepeat();
    void CloseLine();
    void Put(const std::uint8_t* bytes, std::size_t n);
    // Says `why` on the terminal and in the trace; the box carries `details` (default `why`).
    void GiveUp(const std::string& why, const std::string& details = {});
    // Panel 0 says that a reply is overdue; what it showed before comes back with the reply.
    void KeepPanelBeforeOverdue();
    std::string WhatCame() const;
    // The line trace's line for what HandleResult leaves alone, and why.
    void TraceIgnored(int result, const char* why);
    void EndOverdue();
    void ReceiveError();

    LinkData& d_;
    serial::TComm& comm_;
    LinkUi& ui_;
    LinkTimers& timers_;
    ReplySink& trans_;
    ReplyMatcher matcher_;
    RxParser parser_;
    std::vector<std::uint8_t> unparsed_;
    // The command frame last put on the line: a resend repeats it byte for byte, and a
    // command refused as busy leaves TxFrame as this, so the reply is decoded against it.
    CommandFrame written_{};
    int receiving_ = 0;          // receive handlers on the stack (one may wait in a box)
    std::uint64_t line_ = 0;     // counts the lines closed, so a handler can tell its own
    int repeats_asked_ = 0;      // NAKs in a row since the last good frame or command
    int receive_errors_ = 0;     // receive errors in a row since the last reply taken
    int broken_since_send_ = 0;  // frames dropped as damaged since the command was sent
    bool block_in_flight_ = false;
    bool given_up_ = false;  // the operator has been told the camera is lost
    bool overdue_shown_ = false;
    std::string panel_before_overdue_;
    // The ports tried while connecting and what became of each, for the give-up box.
    std::vector<std::string> tried_;
    bool attempt_failed_ = false;  // the port of this attempt did not open
};

}  // namespace camlink
