// The end signals' one policy, each case in a child process of its own so the test process
// keeps its own handlers: the first signal is recorded and wakes a poll, a second one ends the
// program at once, SIGPIPE and SA_RESTART as the program asked.
#include "serial/end_signals.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <thread>

namespace {

// Runs `child` in a forked process; its exit status, or 128 + the signal that ended it.
int InChild(const std::function<int()>& child) {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(child());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Polls as a program's loop does: a poll the signal interrupts is asked again.
bool Readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    int r;
    while ((r = poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {
    }
    return r == 1;
}

TEST(EndSignals, TheFirstIsRecordedAndWakesAPollFromAnotherThread) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        EXPECT_EQ(InChild([signal] {
                      serial::InstallEndSignals();
                      if (serial::EndSignal() != 0 || Readable(serial::EndSignalDescriptor(), 0))
                          return 1;
                      // Sent from a thread, as a signal may arrive on any thread.
                      std::thread sender([signal] { kill(getpid(), signal); });
                      const bool woken = Readable(serial::EndSignalDescriptor(), 5000);
                      sender.join();
                      if (!woken)
                          return 2;
                      // It stays readable for every poll after it.
                      if (!Readable(serial::EndSignalDescriptor(), 0))
                          return 3;
                      return serial::EndSignal() == signal ? 0 : 4;
                  }),
                  0);
    }
}

TEST(EndSignals, ASecondSignalEndsTheProgramAtOnce) {
    EXPECT_EQ(InChild([] {
                  serial::InstallEndSignals();
                  raise(SIGHUP);
                  if (serial::EndSignal() != SIGHUP)
                      return 1;
                  raise(SIGINT);
                  return 0;
              }),
              128 + SIGINT);
}

TEST(EndSignals, RestartAndSigpipeAsThePolicySays) {
    for (const bool restart : {true, false}) {
        for (const bool ignore_sigpipe : {true, false}) {
            SCOPED_TRACE(testing::Message() << restart << ignore_sigpipe);
            EXPECT_EQ(InChild([=] {
                          serial::InstallEndSignals(
                              {.restart = restart, .ignore_sigpipe = ignore_sigpipe});
                          for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
                              struct sigaction now {};
                              sigaction(s, nullptr, &now);
                              if (((now.sa_flags & SA_RESTART) != 0) != restart)
                                  return 1;
                          }
                          int fds[2];
                          if (pipe(fds) != 0)
                              return 2;
                          close(fds[0]);
                          const char byte = 0;
                          // Ignored: the write fails with EPIPE; not ignored: SIGPIPE ends it.
                          return write(fds[1], &byte, 1) < 0 && errno == EPIPE ? 0 : 3;
                      }),
                      ignore_sigpipe ? 0 : 128 + SIGPIPE);
        }
    }
}

// The handler leaves errno as the interrupted code had it, also when its own write fails.
TEST(EndSignals, TheHandlerKeepsErrno) {
    EXPECT_EQ(InChild([] {
                  serial::InstallEndSignals();
                  // The wake-up pipe's other end (the same pipe: the same inode) closed, so
                  // the handler's write fails and sets errno.
                  struct stat read_end {};
                  fstat(serial::EndSignalDescriptor(), &read_end);
                  for (int fd = 0; fd < 64; ++fd) {
                      struct stat other {};
                      if (fd != serial::EndSignalDescriptor() && fstat(fd, &other) == 0 &&
                          other.st_ino == read_end.st_ino && S_ISFIFO(other.st_mode))
                          close(fd);
                  }
                  errno = ERANGE;
                  raise(SIGTERM);
                  return errno == ERANGE && serial::EndSignal() == SIGTERM ? 0 : 1;
              }),
              0);
}

}  // namespace
