// Signals turned into a call on the event thread through a pipe (see end_signals.h).
#include "app/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace app {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
int wake[2] = {-1, -1};
volatile sig_atomic_t ending = 0;

void OnSignal(int signal) {
    ending = signal;
    // The next one takes its default course, should the program not end by itself.
    for (int s : kSignals)
        ::signal(s, SIG_DFL);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wake[1], &byte, 1);
}

}  // namespace

void EndOnSignals(std::function<void()> end) {
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier =
        new QSocketNotifier(wake[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [notifier, end = std::move(end)] {
                         notifier->setEnabled(false);
                         end();
                     });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        sigaction(s, &action, nullptr);
}

int EndingSignal() {
    return ending;
}

}  // namespace app
