// A port shared with the rest of the system: the line's settings put back at every close,
// terminals that are no camera port refused, and the UUCP lock files of other serial tools
// honoured and our own taken and removed. Real pseudo-terminals and the real lock folder.
#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "serial/comm.h"
#include "serial/line_speed.h"
#include "serial/uucp_lock.h"
#include "tests/serial/line_speed_probe.h"
#include "tests/serial/pty_pair.h"
#include "tests/support/in_child.h"

namespace {

using namespace serial;
using serial_test::PtyPair;
using serial_test::TestComm;

constexpr std::uint8_t kPort = 9;

// The diagnostic line of a failed Open, or what happened instead.
std::string OpenRefusal(const std::string& device) {
    serial_test::TestDevices().Set(9, device.c_str());
    TestComm comm;
    comm.SetPort(kPort);
    std::vector<std::string> lines;
    comm.OnDiagnostic = [&](const std::string& line) { lines.push_back(line); };
    try {
        comm.Open();
    } catch (const ECommOpenError&) {
        return lines.size() == 1 ? lines[0] : "lines: " + std::to_string(lines.size());
    }
    return "(opened)";
}

bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

TEST(PortSharing, TheLineIsLeftAsItWasFoundAtEveryClose) {
    PtyPair pty(kPort);
    const int other = open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    // A terminal as a shell leaves it, at an exact rate outside the standard table.
    termios found{};
    ASSERT_EQ(tcgetattr(other, &found), 0);
    found.c_lflag |= ICANON | ECHO | ISIG;
    found.c_iflag |= ICRNL;
    found.c_oflag |= OPOST;
    found.c_cflag &= ~CRTSCTS;
    ASSERT_EQ(tcsetattr(other, TCSANOW, &found), 0);
    ASSERT_TRUE(posix::SetExactLineSpeed(other, 31250));
    ASSERT_EQ(tcgetattr(other, &found), 0);

    TestComm comm;
    comm.SetPort(kPort);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        comm.Open();
        termios open{};
        ASSERT_EQ(tcgetattr(other, &open), 0);
        EXPECT_EQ(open.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_EQ(serial_test::ReadLineSpeeds(other)->output, 9600u);
        comm.Close();

        termios after{};
        ASSERT_EQ(tcgetattr(other, &after), 0);
        EXPECT_TRUE(SameSettings(after, found));
        EXPECT_EQ(serial_test::ReadLineSpeeds(other)->output, 31250u);
        EXPECT_EQ(serial_test::ReadLineSpeeds(other)->input, 31250u);
    }
    close(other);
}

TEST(PortSharing, TerminalsThatAreNoCameraPortAreRefusedWithTheReason) {
    const std::string multiplexer =
        "it is the pseudo-terminal multiplexer, which makes a new "
        "terminal at each open, not a camera port (camsim --pty "
        "prints the /dev/pts/N to use)";
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/tty", "it is the controlling terminal (/dev/tty), not a camera port"},
        {"/dev/ptmx", multiplexer},
        // Its terminal calls fail with EINVAL rather than ENOTTY.
        {"/dev/urandom", "not a terminal (a serial device is needed)"},
    };
    for (const auto& [device, reason] : cases) {
        SCOPED_TRACE(device);
        EXPECT_EQ(OpenRefusal(device), "cannot open COM9 (" + device + "): " + reason);
    }
}

// The terminal this program runs in, by its own name: a child in a session of its own whose
// controlling terminal is a pseudo-terminal tries it.
TEST(PortSharing, TheTerminalTheProgramRunsInIsRefused) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string path = ttyname(slave);
    close(slave);
    const std::string line = testsupport::InChild([&]() -> std::string {
        if (setsid() < 0)
            return "(no session)";
        if (open(path.c_str(), O_RDWR) < 0)  // becomes the controlling terminal
            return "(no controlling terminal)";
        return OpenRefusal(path);
    });
    close(master);
    EXPECT_EQ(line, "cannot open COM9 (" + path +
                        "): it is the terminal this program runs in, not a camera port");
}

class UucpLocks : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string folder = UucpLock::Folder();
        if (folder.empty() || access(folder.c_str(), W_OK) != 0)
            GTEST_SKIP() << "no lock folder this user may write (/run/lock, /var/lock)";
        file = folder + "/" + UucpLock::FileName(pty.path());
    }
    void TearDown() override { unlink(file.c_str()); }

    void PlantLock(pid_t pid) const {
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "%10d\n", static_cast<int>(pid));
        std::fclose(f);
    }
    bool LockExists() const { return access(file.c_str(), F_OK) == 0; }

    PtyPair pty{kPort};
    std::string file;
};

TEST_F(UucpLocks, ALockOfALiveProcessRefusesThePortNamingIt) {
    const pid_t holder = getppid();  // alive while the test runs
    PlantLock(holder);
    EXPECT_EQ(OpenRefusal(pty.path()), "cannot open COM9 (" + pty.path() + "): in use by process " +
                                           std::to_string(holder) + " (its lock file " + file +
                                           ")");
    EXPECT_EQ(UucpLock::ReadHolder(file), holder);
}

TEST_F(UucpLocks, AStaleLockIsTakenOverAndOurOwnRemovedAtEveryWayOut) {
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    PlantLock(ended);

    TestComm comm;
    comm.SetPort(kPort);
    comm.Open();
    EXPECT_EQ(UucpLock::ReadHolder(file), getpid());

    // A second component in this process is refused by the exclusive use and leaves the
    // lock to the first.
    TestComm second;
    second.SetPort(kPort);
    EXPECT_THROW(second.Open(), ECommOpenError);
    EXPECT_EQ(UucpLock::ReadHolder(file), getpid());

    comm.Close();
    EXPECT_FALSE(LockExists());

    // A failed open takes nothing with it either.
    const int held = open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_THROW(comm.Open(), ECommOpenError);
    EXPECT_FALSE(LockExists());
    close(held);
}

}  // namespace

namespace {

// Locks in a folder of the test's own, world-writable and sticky as the system's, so tests of
// many tools at once neither touch nor meet the locks of other tests.
class UucpLockTakeOver : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/uucp_lock_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        ASSERT_EQ(chmod(name, 01777), 0);
        file = folder + "/" + UucpLock::FileName(kDevice);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void PlantLock(pid_t pid) const {
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "%10d\n", static_cast<int>(pid));
        std::fclose(f);
    }
    // "taken", "refused by <pid>", or "not made: <why>".
    std::string Take(UucpLock& lock) const {
        pid_t holder = 0;
        std::string named;
        std::string unmade;
        if (!lock.Take(kDevice, holder, named, unmade))
            return "refused by " + std::to_string(holder);
        return unmade.empty() ? "taken" : "not made: " + unmade;
    }

    // Take, in a child that runs as a plain user (another uid than the test's when it is root).
    std::string TakeAsPlainUser() const {
        return testsupport::InChild([&]() -> std::string {
            if (geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(47104) != 0 || setuid(47104) != 0))
                return "(still root)";
            UucpLock lock({folder});
            return Take(lock);
        });
    }

    static constexpr const char* kDevice = "/dev/camadj-lock-test";
    std::string folder;
    std::string file;
};

// Two tools started at the same moment over a stale lock: one holds the port, with its lock
// file in place, and the other is refused; the loser never removes the winner's lock.
TEST_F(UucpLockTakeOver, TwoToolsOverAStaleLockNeverBothHoldThePort) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a thousand forks: the thread sanitizer has nothing to look at here";
#endif
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    std::string first_fault;
    int faults = 0;
    for (int round = 0; round < 500; ++round) {
        ASSERT_NE(kill(ended, 0), 0) << "the stale lock's pid came alive again";
        PlantLock(ended);
        int go[2];
        int answers[2];
        int done[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(answers), 0);
        ASSERT_EQ(pipe(done), 0);
        pid_t tools[2];
        for (pid_t& tool : tools) {
            tool = fork();
            if (tool == 0) {
                close(go[1]);
                close(answers[0]);
                close(done[1]);
                char byte = 0;
                (void)!read(go[0], &byte, 1);  // both start when the pipe closes
                UucpLock lock({folder});
                const char answer = Take(lock) == "taken" ? '1' : '0';
                (void)!write(answers[1], &answer, 1);
                (void)!read(done[0], &byte, 1);  // held until the test has looked
                lock.Release();
                _exit(0);
            }
        }
        close(go[0]);
        close(answers[1]);
        close(done[0]);
        close(go[1]);
        std::string said;
        char byte = 0;
        while (said.size() < 2 && read(answers[0], &byte, 1) == 1)
            said += byte;
        const pid_t holder = UucpLock::ReadHolder(file);
        close(done[1]);
        close(answers[0]);
        for (const pid_t tool : tools)
            waitpid(tool, nullptr, 0);
        std::string fault;
        if (said != "10" && said != "01")
            fault = "the tools said " + said + " (1: holds the port)";
        else if (holder != tools[0] && holder != tools[1])
            fault = "the lock file holds " + std::to_string(holder) + ", not the winner's pid";
        else if (access(file.c_str(), F_OK) == 0)
            fault = "the winner's release left its lock file";
        if (!fault.empty() && faults++ == 0)
            first_fault = "round " + std::to_string(round) + ": " + fault;
        unlink(file.c_str());
    }
    EXPECT_EQ(faults, 0) << first_fault;
}

// A lock held by a live process of another user is in use, although that process cannot be
// signalled by this one (EPERM). The tool that looks runs as a plain user, as on a factory PC.
TEST_F(UucpLockTakeOver, ALiveHolderOfAnotherUserIsNeverTakenForStale) {
    int hold[2];
    ASSERT_EQ(pipe(hold), 0);
    pid_t holder = 1;  // a plain user cannot signal init
    if (geteuid() == 0) {
        holder = fork();
        if (holder == 0) {
            close(hold[1]);
            char byte = 0;
            if (setgroups(0, nullptr) == 0 && setgid(47103) == 0 && setuid(47103) == 0)
                (void)!read(hold[0], &byte, 1);
            _exit(0);
        }
    } else if (kill(holder, 0) == 0 || errno != EPERM) {
        GTEST_SKIP() << "no process of another user to hold the lock (pid 1 is this user's)";
    }
    close(hold[0]);
    PlantLock(holder);
    const std::string seen = TakeAsPlainUser();
    close(hold[1]);
    if (holder != 1)
        waitpid(holder, nullptr, 0);
    EXPECT_EQ(seen, "refused by " + std::to_string(holder));
    EXPECT_EQ(UucpLock::ReadHolder(file), holder);
}

// A lock folder this user may not write: the port is used without a lock file, and Take says
// why, for the one line the port writes.
TEST_F(UucpLockTakeOver, ALockThatCannotBeMadeSaysWhy) {
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const std::string seen = TakeAsPlainUser();
    EXPECT_EQ(seen, "not made: cannot make " + file + ": Permission denied");
    EXPECT_NE(access(file.c_str(), F_OK), 0);
}

}  // namespace
