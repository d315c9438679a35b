// The signals that ask a program to end: Ctrl+C (SIGINT), a plain kill (SIGTERM) and the
// terminal hanging up (SIGHUP). Every program takes them the same way: the first one is
// recorded and wakes whoever polls the descriptor, so the program ends through its own end
// (the line's settings put back, its lock file removed); a second one ends the program at
// once, as the signal's default would. No Qt here: serial/qt_end_signals hands the first
// signal to an event loop.
#pragma once

namespace serial {

struct EndSignalPolicy {
    // Calls a signal interrupts go on (SA_RESTART), for programs whose own calls do not look
    // for EINTR. poll() is interrupted whatever this says.
    bool restart = true;
    // A reader gone from a pipe (standard output, a trace into a FIFO) is a write error the
    // program reports, not the end of the program.
    bool ignore_sigpipe = true;
};

// Installs the handlers of SIGINT, SIGTERM and SIGHUP (and the policy for SIGPIPE). Call it
// first thing in main, before any thread starts or any box can open; a second call changes
// only the policy.
void InstallEndSignals(EndSignalPolicy policy = {});

// The first end signal that arrived, 0 while none has. Safe from any thread.
int EndSignal();

// A descriptor that polls readable from the first end signal on (it is never drained), -1
// before InstallEndSignals.
int EndSignalDescriptor();

}  // namespace serial
