// The camsim program itself: started as a process, talked to over the pseudo-terminal whose
// path it prints, and stopped by closing its standard input or by signal, waited for by pid.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "pty_peer.h"

// The test's own environment, handed to the spawned program unchanged.
extern char** environ;

namespace {

using simtest::kDeadline;
using simtest::PtyPeer;

// The built program's location, which the build supplies as CAMSIM_BUILT_PATH.
std::string CamsimPath() {
    return std::string(CAMSIM_BUILT_PATH);
}

// Runs camsim with its standard output on a pipe that the test reads. It owns the pid and both of
// the parent's pipe ends, and it kills and reaps a process that has not yet been waited for.
class CamsimProcess {
  public:
    // stdin_pipe: standard input is a pipe the test holds; otherwise /dev/null.
    CamsimProcess(std::vector<std::string> args, bool stdin_pipe) {
        int in[2] = {-1, -1};
        int out[2];
        // Every pipe end is close-on-exec, so the child keeps only the ends that the file actions
        // dup2 onto descriptors 0 and 1. On a failure here pid_ stays -1 and started() reports
        // false.
        if (stdin_pipe && pipe2(in, O_CLOEXEC) != 0)
            return;
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdin_pipe) {
            posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        } else {
            // /dev/null gives the program an immediate end of file on standard input.
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        }
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        args.insert(args.begin(), CamsimPath());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // argv[0] is the full path, which posix_spawn runs directly without searching PATH.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes the child's ends. The child then sees end of file once stdin_ is
        // closed, and stdout_ reaches end of file once the child has exited.
        if (stdin_pipe)
            close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~CamsimProcess() {
        // Only a process that has not been reaped is killed, because after WaitForExit its pid may
        // already belong to another process.
        if (pid_ > 0 && !exit_status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stdin_ >= 0)
            close(stdin_);
        if (stdout_ >= 0)
            close(stdout_);
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The first line of standard output, without its newline.
    std::string FirstLine() {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        // Reads one byte at a time so that nothing after the newline leaves the pipe; that part
        // stays for RestOfStdout. On timeout or end of file it returns the partial text in a
        // tagged form, so a failed assertion shows it.
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{stdout_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char c;
            if (read(stdout_, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return "(no line: " + line + ")";
    }

    void CloseStdin() {
        close(stdin_);
        stdin_ = -1;
    }

    // The exit status once the process has ended, waited for through a pidfd.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout = kDeadline) {
        // A pidfd becomes readable when the process ends, which lets poll wait with a timeout that
        // waitpid alone lacks. The waitpid that follows then reaps the process without blocking.
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd < 0)
            return std::nullopt;
        pollfd p{pidfd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(timeout.count()));
        close(pidfd);
        int status = 0;
        if (r != 1 || waitpid(pid_, &status, 0) != pid_)
            return std::nullopt;
        // Kept so that the destructor knows the pid has been reaped.
        exit_status_ = status;
        return status;
    }

    // Whatever the program wrote to standard output after its first line.
    std::string RestOfStdout() {
        std::string rest;
        char buffer[256];
        ssize_t n;
        // Reads block until end of file, which comes only when the child has closed its standard
        // output, so call this after the process has ended.
        while ((n = read(stdout_, buffer, sizeof buffer)) > 0)
            rest.append(buffer, n);
        return rest;
    }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::optional<int> exit_status_;
};

TEST(CamsimProgram, ServesThePtyUntilItsStandardInputCloses) {
    // brightness=6 is read back later at index 4 of the reply block.
    CamsimProcess camsim({"--pty", "--id", "PROC-1", "--set", "brightness=6", "--verbose"}, true);
    ASSERT_TRUE(camsim.started());
    const std::string path = camsim.FirstLine();
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
    {
        PtyPeer tool(path);
        ASSERT_TRUE(tool.is_open());
        EXPECT_TRUE(tool.Identifies("PROC-1"));
        const auto block = tool.Transact({0x31, 0x15, 0x02});
        ASSERT_TRUE(block);
        EXPECT_EQ((*block)[4], 6);
    }
    // Closing the only writer of camsim's standard input tells it to stop. It must exit with
    // status 0 and must have written nothing after the path.
    camsim.CloseStdin();
    const auto status = camsim.WaitForExit();
    ASSERT_TRUE(status) << "camsim did not stop when its standard input closed";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(camsim.RestOfStdout(), "") << "nothing goes to stdout after the path";
}

TEST(CamsimProgram, WithStdinFromDevNullServesOnUntilSigterm) {
    // With :all, every command beginning 21 10 is refused with E5, which is checked twice below.
    // Without --id the camera identifies as CAMSIM-01.
    CamsimProcess camsim({"--pty", "--status", "E5:2110:all"}, false);
    ASSERT_TRUE(camsim.started());
    const std::string path = camsim.FirstLine();
    PtyPeer tool(path);
    ASSERT_TRUE(tool.is_open()) << path;
    // Still there after the immediate end of file on /dev/null, and the knob applies.
    EXPECT_TRUE(tool.Identifies("CAMSIM-01"));
    for (int i = 0; i < 2; ++i) {
        const auto reply = tool.Transact({0x21, 0x10, 0x02});
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)[0], 0xE5);
    }
    // SIGTERM must end the program with status 0, and its pseudo-terminal must then hang up.
    ASSERT_EQ(kill(camsim.pid(), SIGTERM), 0);
    const auto status = camsim.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(tool.WaitForHangUp());
}

TEST(CamsimProgram, EndsWhenTheCameraHangsUp) {
    // --hangup-after 0 hangs up on the first frame, and that must also end the process with status
    // 0.
    CamsimProcess camsim({"--pty", "--hangup-after", "0"}, true);
    PtyPeer tool(camsim.FirstLine());
    ASSERT_TRUE(tool.is_open());
    tool.Write(simtest::CommandFrame({0x31, 0x3B, 0x01}));
    EXPECT_TRUE(tool.WaitForHangUp());
    const auto status = camsim.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST(CamsimProgram, ServesAnExistingTtyInRawMode) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    char name[64];
    // ptsname_r names this pair's slave. camsim opens it by that name and prints the name as its
    // first line.
    ASSERT_EQ(ptsname_r(master, name, sizeof name), 0);
    CamsimProcess camsim({"--device", name, "--id", "DEV"}, true);
    ASSERT_EQ(camsim.FirstLine(), name);
    // The test's own slave descriptor is no longer needed once camsim has reported the device.
    close(slave);

    // The line must be raw: a cooked line would hold the ENQ back or echo it.
    const std::uint8_t enq = 0x05;
    ASSERT_EQ(write(master, &enq, 1), 1);
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    // Four bytes are expected: the id DEV followed by ACK (0x06).
    while (answer.size() < 4 && std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[16];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(answer, "DEV\x06");
    termios t{};
    // On Linux the two sides of a pseudo-terminal share one termios, so the slave's settings can
    // be read through the master. The expected settings are 9600 baud, no canonical mode or echo,
    // eight data bits, no parity and one stop bit.
    ASSERT_EQ(tcgetattr(master, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);

    camsim.CloseStdin();
    EXPECT_TRUE(camsim.WaitForExit());
    close(master);
}

TEST(CamsimProgram, BadOptionsAreRefusedWithStatusTwo) {
    // A non-numeric --pace must end the program with status 2 before it serves anything.
    CamsimProcess camsim({"--pty", "--pace", "fast"}, true);
    const auto status = camsim.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(WEXITSTATUS(*status), 2);
}

}  // namespace
