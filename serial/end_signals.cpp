// The end signals' handler and the self-pipe that wakes a poll (see end_signals.h).
#include "serial/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace serial {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler stores into it");
int g_wake[2] = {-1, -1};

void OnEndSignal(int number) {
    const int saved = errno;
    int none = 0;
    if (g_signal.compare_exchange_strong(none, number)) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(g_wake[1], &byte, 1);
    } else {
        // Asked again: the program's own end is taking too long for someone.
        signal(number, SIG_DFL);
        raise(number);
    }
    errno = saved;
}

}  // namespace

void InstallEndSignals(EndSignalPolicy policy) {
    if (g_wake[0] < 0 && pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        g_wake[0] = g_wake[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    // One handler runs at a time: a second signal arriving inside the first waits for it.
    for (int s : kEndSignals)
        sigaddset(&action.sa_mask, s);
    action.sa_flags = policy.restart ? SA_RESTART : 0;
    for (int s : kEndSignals)
        sigaction(s, &action, nullptr);
    signal(SIGPIPE, policy.ignore_sigpipe ? SIG_IGN : SIG_DFL);
}

int EndSignal() {
    return g_signal.load();
}

int EndSignalDescriptor() {
    return g_wake[0];
}

}  // namespace serial
