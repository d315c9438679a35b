// The component's diagnostic lines: every failed open names the port, its device and why;
// every failed transfer names the device and why. The exceptions keep their own texts.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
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
using serial_test::TestComm;

constexpr std::uint8_t kPort = 8;

// A component whose diagnostic lines are collected.
struct Diagnosed {
    Diagnosed() {
        comm.SetPort(kPort);
        comm.OnDiagnostic = [this](const std::string& line) { lines.push_back(line); };
    }
    TestComm comm;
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
        serial_test::TestDevices().Set(8, c.device.c_str());
        Diagnosed d;
        EXPECT_EQ(OpenFailure(d), "cannot open COM8 (" + c.device + "): " + c.reason);
    }
}

TEST(CommDiagnostics, PortHeldBySecondToolIsSaidToBeInUse) {
    PtyPair pty(kPort);
    TestComm first;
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
    d.comm.SetDevices(serial_test::TestDevices());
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

namespace {

// An adapter's sysfs folder of the test's own: <folder>/<tty>/latency_timer.
std::string AdapterFolder(const std::string& device, const char* latency_timer) {
    char name[] = "/tmp/camadjust_usb_serial.XXXXXX";
    const std::string folder = mkdtemp(name);
    const std::string tty = device.substr(device.rfind('/') + 1);
    mkdir((folder + "/" + tty).c_str(), 0700);
    if (latency_timer != nullptr) {
        FILE* f = std::fopen((folder + "/" + tty + "/latency_timer").c_str(), "w");
        std::fputs(latency_timer, f);
        std::fclose(f);
    }
    return folder;
}

}  // namespace

// A pseudo-terminal refuses low latency without a word; an adapter whose latency timer still
// reads above 1 ms after the request gets one line that says how to lower it.
TEST(CommDiagnostics, AdapterLatencyTimerAboveOneMillisecondIsSaidOnceAtOpen) {
    PtyPair pty(kPort);
    struct Case {
        const char* latency_timer;  // nullptr: no USB serial adapter
        bool said;
    };
    for (const Case c : {Case{"16\n", true}, Case{"1\n", false}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.latency_timer != nullptr ? c.latency_timer : "no adapter");
        const std::string folder = AdapterFolder(pty.path(), c.latency_timer);
        Diagnosed d;
        d.comm.SetUsbSerialDevices(folder);
        d.comm.Open();
        const std::string file =
            folder + pty.path().substr(pty.path().rfind('/')) + "/latency_timer";
        if (c.said) {
            ASSERT_EQ(d.lines.size(), 1u);
            EXPECT_EQ(d.lines[0], "COM8 (" + pty.path() +
                                      "): the adapter holds received bytes up to 16 ms (its "
                                      "latency timer) and kept that when asked for low latency; "
                                      "for 1 ms, write 1 into " +
                                      file +
                                      " as root (the example udev rule "
                                      "70-camadjust-adapter.rules does it at every plug-in)");
        } else {
            EXPECT_TRUE(d.lines.empty());
        }
        d.comm.Close();
        std::filesystem::remove_all(folder);
    }
}

// The timer is found behind the names that stay (/dev/serial/by-id/... is a link).
TEST(CommDiagnostics, LatencyTimerIsFoundThroughALinkToTheDevice) {
    PtyPair pty(kPort);
    const std::string folder = AdapterFolder(pty.path(), "16");
    const std::string link = folder + "/usb-Vendor_Serial-if00-port0";
    ASSERT_EQ(symlink(pty.path().c_str(), link.c_str()), 0);
    EXPECT_EQ(posix::ReadLatencyTimer(link, folder).ms, 16);
    EXPECT_EQ(posix::ReadLatencyTimer("/nonexistent/ttyUSB9", folder).ms, 0);
    std::filesystem::remove_all(folder);
}
