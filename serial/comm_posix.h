// The termios back end of TComm: each driver operation of the component carried out with
// POSIX and Linux calls. Nothing here throws; the component decides what a failure means.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/comm_types.h"

namespace serial::posix {

using Clock = std::chrono::steady_clock;

// Opens a tty for reading and writing, non-blocking, refused when another process or
// component holds it; -1 when it cannot be had (nothing is left open then), with errno set,
// or with `refusal` saying why when it is a terminal that is no camera port: the controlling
// terminal (/dev/tty, or the terminal this program runs in) or the pseudo-terminal
// multiplexer. Anything on which the terminal calls fail is "not a terminal" (ENOTTY).
int OpenExclusive(const std::string& path, std::string& refusal);
// Undoes OpenExclusive: gives up exclusive use and closes the descriptor.
void CloseExclusive(int fd);

// The termios side of the line properties, as the Apply functions below write them.
void SetRaw(termios& t);
void SetByteSize(termios& t, TCommByteSize size);
void SetParity(termios& t, TCommParityBits parity);
void SetStopBits(termios& t, TCommStopBits bits);
void SetFlowControl(termios& t, TCommFlowControls flow);

void Purge(int fd);
// Waits until what was written has left the port, at most its wire time at `rate` bit/s plus a
// margin (a line held by CTS never drains); true when it has left.
bool DrainOutput(int fd, std::int64_t rate);
// Discards what was received and not yet read; what was written stays.
void DiscardInput(int fd);
void MakeRaw(int fd);
// `rate` as the driver's block holds it: not a positive rate means the driver keeps its own.
void ApplyRate(int fd, std::int64_t rate);
void ApplyByteSize(int fd, TCommByteSize size);
void ApplyParity(int fd, TCommParityBits parity);
void ApplyStopBits(int fd, TCommStopBits bits);
void ApplyFlowControl(int fd, TCommFlowControls flow);

void SetDtr(int fd, bool on);
bool Dsr(int fd);
std::size_t InputQueueCount(int fd);
std::size_t OutputQueueCount(int fd);

// What the driver has counted since the port was opened; `valid` false where it keeps no
// counters (a pseudo-terminal).
struct LineCounters {
    bool valid = false;
    // Framing and parity errors are not counted here: they come marked in the input.
    std::uint64_t overruns = 0;  // the UART's and the driver's buffer
    std::uint64_t breaks = 0;
    std::uint64_t cts = 0, dsr = 0, dcd = 0, ring = 0;
};
LineCounters ReadLineCounters(int fd);
// The modem-status bits (TIOCM_*); false where the driver has no modem lines.
bool ReadModemLines(int fd, int& lines);
// The CTS line; false where the line has no modem lines.
bool Cts(int fd, bool& on);

enum class IoResult {
    kDone,         // all bytes moved
    kTimedOut,     // the deadline passed first
    kStartFailed,  // the first transfer call failed; `error` holds errno
    kWaitFailed,   // a later call failed
};
struct IoOutcome {
    IoResult result;
    int error = 0;
    std::size_t done = 0;  // bytes moved
};

// Writes `count` bytes once `queue_size` minus the driver's output queue leaves room for them.
IoOutcome WriteBlock(int fd, const void* buffer, std::size_t count, std::size_t queue_size,
                     Clock::time_point deadline);
// Reads until `count` bytes arrived or the deadline passed.
IoOutcome ReadBlock(int fd, void* buffer, std::size_t count, Clock::time_point deadline);

}  // namespace serial::posix
