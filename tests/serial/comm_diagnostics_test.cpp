// The component's diagnostic lines: every failed open names the port, its device and why;
// every failed transfer names the device and why. The exceptions keep their own texts.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "serial/comm.h"
#include "serial/comm_diagnostics.h"
#include "tests/serial/pty_pair.h"
#include "tests/support/in_child.h"

namespace {

using namespace serial;
using serial_test::PtyPair;

constexpr std::uint8_t kPort = 8;

// A component whose diagnostic lines are collected.
struct Diagnosed {
    Diagnosed() {
        comm.SetPort(kPort);
        comm.OnDiagnostic = [this](const std::string& line) { lines.push_back(line); };
    }
    TComm comm;
    std::vector<std::string> lines;
};

// The line a failed Open gave, with its exception's text checked on the way.
std::string OpenFailure(Diagnosed& d) {
    try {
        d.comm.Open();
    } catch (const ECommOpenError& e) {
        EXPECT_STREQ(e.what(), "オープンエラー ErrorCode = -1");
    }
    EXPECT_FALSE(d.comm.IsOpen());
    return d.lines.size() == 1 ? d.lines[0] : "lines: " + std::to_string(d.lines.size());
}

TEST(CommDiagnostics, FailedOpenNamesPortDeviceAndReason) {
    const std::string plain_file = ::testing::TempDir() + "camadjust_diag_regular";
    std::fclose(std::fopen(plain_file.c_str(), "w"));
    struct Case {
        std::string device;
        std::string reason;
    };
    const Case cases[] = {
        {"/nonexistent/ttyUSB9", "No such file or directory"},
        {plain_file, "not a terminal (a serial device is needed)"},
    };
    for (const Case& c : cases) {
        setenv("CAMADJ_COM8", c.device.c_str(), 1);
        Diagnosed d;
        EXPECT_EQ(OpenFailure(d), "cannot open COM8 (" + c.device + "): " + c.reason);
    }
}

TEST(CommDiagnostics, PortHeldBySecondToolIsSaidToBeInUse) {
    PtyPair pty(kPort);
    TComm first;
    first.SetPort(kPort);
    first.Open();
    Diagnosed second;
    EXPECT_EQ(OpenFailure(second),
              "cannot open COM8 (" + pty.path() + "): in use by another program");
}

// Opening a device the user may not use, as an ordinary user (nobody) when the test runs as
// root; the line is written back through a pipe from that child.
TEST(CommDiagnostics, DeviceWithoutAccessIsPermissionDenied) {
    PtyPair pty(kPort);
    const std::string line = testsupport::InChild([&]() -> std::string {
        if (geteuid() == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                return "(still root)";
        } else if (chmod(pty.path().c_str(), 0) != 0) {
            return "(chmod failed)";
        }
        Diagnosed d;
        try {
            d.comm.Open();
        } catch (const ECommOpenError&) {
        }
        return d.lines.empty() ? "" : d.lines[0];
    });
    EXPECT_EQ(line, "cannot open COM8 (" + pty.path() + "): " + OpenFailureReason(EACCES));
    EXPECT_NE(line.find("Permission denied"), std::string::npos);
    EXPECT_NE(line.find("dialout"), std::string::npos);
}

TEST(CommDiagnostics, FailedTransfersNameDeviceAndReason) {
    Diagnosed d;
    char buffer[1];
    EXPECT_THROW(d.comm.Write("x", 1), ECommError);
    EXPECT_THROW(d.comm.Read(buffer, 1), ECommError);
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0], "write to COM8: the port is not open");
    EXPECT_EQ(d.lines[1], "read from COM8: the port is not open");

    PtyPair pty(kPort);
    d.comm.Open();
    d.lines.clear();
    pty.HangUp();
    EXPECT_THROW(d.comm.Write("x", 1), ECommReadWriteError);
    EXPECT_THROW(d.comm.Read(buffer, 1), ECommReadWriteError);
    const std::string reason =
        "Input/output error (the device hung up or was unplugged, or has no hardware behind it)";
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0], "write to COM8 (" + pty.path() + "): " + reason);
    EXPECT_EQ(d.lines[1], "read from COM8 (" + pty.path() + "): " + reason);
}

TEST(CommDiagnostics, ReasonsSpellOutWhatStrerrorLeavesUnclear) {
    EXPECT_EQ(OpenFailureReason(EWOULDBLOCK), "in use by another program");
    EXPECT_EQ(OpenFailureReason(EBUSY), "in use by another program");
    EXPECT_EQ(OpenFailureReason(ENXIO),
              "No such device or address (is there serial hardware behind this device?)");
    EXPECT_EQ(TransferFailureReason(EAGAIN), "Resource temporarily unavailable");
}

}  // namespace
