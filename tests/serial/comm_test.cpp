// The serial port component on real pseudo-terminals: opening and closing, exclusive use,
// the line settings as the kernel holds them, block transfers and their errors.
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "serial/comm.h"
#include "serial/comm_posix.h"
#include "tests/serial/line_speed_probe.h"
#include "tests/serial/pty_pair.h"

namespace {

using namespace serial;
using serial_test::PtyPair;
using serial_test::TestComm;

// This port number is the one each PtyPair below is made for and each TestComm is set to.
constexpr std::uint8_t kPort = 7;

// This is the line as the kernel holds it for the open handle. A failed tcgetattr fails the test
// and leaves the settings zeroed.
termios LineOf(const TComm& comm) {
    termios t{};
    EXPECT_EQ(tcgetattr(comm.Handle(), &t), 0);
    return t;
}

// Input and output speeds are both read from the kernel, and they must agree before the output
// speed is compared.
std::uint32_t OutputSpeed(const TComm& comm) {
    const auto speeds = serial_test::ReadLineSpeeds(comm.Handle());
    EXPECT_TRUE(speeds.has_value());
    EXPECT_EQ(speeds->input, speeds->output);
    return speeds->output;
}

// This returns the message of any ECommError, including its subclasses, or "(nothing raised)" when
// the action returns normally. Other exceptions are not caught.
template <typename F>
std::string MessageOf(F action) {
    try {
        action();
    } catch (const ECommError& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// Two rounds show that a closed component opens and transfers again. The second Open in a round
// must keep the same handle.
TEST(CommOpenClose, OpensTransfersAndClosesTwice) {
    PtyPair pty(kPort);
    TestComm comm;
    comm.SetPort(kPort);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        comm.Open();
        ASSERT_TRUE(comm.IsOpen());
        const int handle = comm.Handle();
        comm.Open();  // already open: nothing happens
        EXPECT_EQ(comm.Handle(), handle);
        EXPECT_TRUE(comm.WatcherRunning());

        comm.Write("ENQ", 3);
        EXPECT_EQ(pty.Receive(3), "ENQ");
        pty.Send("ok");
        char reply[2] = {};
        comm.Read(reply, 2);
        EXPECT_EQ(std::string(reply, 2), "ok");

        // Closing stops the watcher, clears the driver event mask and drops DSR. A second Close
        // must then do nothing.
        comm.Close();
        EXPECT_FALSE(comm.IsOpen());
        EXPECT_FALSE(comm.WatcherRunning());
        EXPECT_EQ(comm.DriverEventMask(), 0);
        EXPECT_FALSE(comm.DsrState());
        comm.Close();  // already closed: nothing happens
    }
}

// A missing path and a regular file both fail the same way, with ErrorCode -1, and leave no
// watcher behind.
TEST(CommOpenClose, DeviceThatCannotBeOpenedRaisesOpenErrorMinusOne) {
    const std::string plain_file = ::testing::TempDir() + "camadjust_not_a_tty";
    std::fclose(std::fopen(plain_file.c_str(), "w"));
    for (const std::string& path : {std::string("/nonexistent/ttyX"), plain_file}) {
        SCOPED_TRACE(path);
        serial_test::TestDevices().Set(3, path.c_str());
        TestComm comm;
        comm.SetPort(3);
        try {
            comm.Open();
            FAIL() << "opened";
        } catch (const ECommOpenError& e) {
            EXPECT_EQ(e.ErrorCode, -1);
            EXPECT_STREQ(e.what(), "オープンエラー ErrorCode = -1");
        }
        EXPECT_FALSE(comm.IsOpen());
        EXPECT_FALSE(comm.WatcherRunning());

        // The caller may go on to another port.
        PtyPair pty(kPort);
        // The device list is handed over again and the port is changed, and the component that
        // failed must then open normally.
        comm.SetDevices(serial_test::TestDevices());
        comm.SetPort(kPort);
        comm.Open();
        EXPECT_TRUE(comm.IsOpen());
    }
}

TEST(CommOpenClose, PortIsHeldExclusivelyUntilClosed) {
    PtyPair pty(kPort);
    TestComm first;
    first.SetPort(kPort);
    first.Open();

    TestComm second;
    second.SetPort(kPort);
    EXPECT_THROW(second.Open(), ECommOpenError);
    EXPECT_FALSE(second.IsOpen());

    // Another program, even one running as root, cannot take the lock either.
    const int other = open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    int exclusive = 0;
    if (other >= 0) {
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(errno, EWOULDBLOCK);
        ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 1);
    }

    // The first holder is undisturbed by the refused attempts.
    first.Write("A", 1);
    EXPECT_EQ(pty.Receive(1), "A");

    // Close must clear exclusive mode and release the lock, so the second component then opens.
    first.Close();
    if (other >= 0) {
        ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 0);
        close(other);
    }
    second.Open();
    EXPECT_TRUE(second.IsOpen());
}

// The environment is the front ends' business: a port stands for the device it was given,
// else the PC's own port of its number, or for none with the reason.
TEST(CommOpenClose, PortStandsForItsGivenDeviceElseTtyS) {
    // With no device given, COM n stands for /dev/ttyS(n-1), so COM3 is /dev/ttyS2. Setting an
    // empty path goes back to that.
    PortDevices devices;
    EXPECT_EQ(devices.Path(1), "/dev/ttyS0");
    EXPECT_EQ(devices.Label(3), "COM3 (/dev/ttyS2)");
    devices.Set(1, "/dev/ttyUSB0");
    EXPECT_EQ(devices.Path(1), "/dev/ttyUSB0");
    EXPECT_EQ(devices.Path(3), "/dev/ttyS2");
    devices.Set(1, "");
    EXPECT_EQ(devices.Path(1), "/dev/ttyS0");

    // A port marked as having no device fails to open with the given label and reason. Here the
    // component is never given a port, so it opens COM1.
    devices.SetNone(1, "auto", "no camera answered on a USB serial adapter (...)");
    TComm comm;
    comm.SetDevices(devices);
    std::string said;
    comm.OnDiagnostic = [&](const std::string& line) { said = line; };
    EXPECT_THROW(comm.Open(), ECommOpenError);
    EXPECT_EQ(said, "cannot open COM1 (auto): no camera answered on a USB serial adapter (...)");
    EXPECT_EQ(comm.WhyNotOpen(), "no camera answered on a USB serial adapter (...)");
}

// The defaults must give a raw 8N1 line with hardware flow control, at 9600 bit/s, with both flow
// limits at 1024.
TEST(CommLine, DefaultsGiveRawLineWithRtsCtsAt9600AndLimits1024) {
    PtyPair pty(kPort);
    TestComm comm;
    comm.SetPort(kPort);
    comm.Open();
    const termios t = LineOf(comm);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB));
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_FALSE(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF));
    // Parity checked, and a byte received with a line error marked rather than made 0x00.
    EXPECT_EQ(t.c_iflag & (INPCK | PARMRK | IGNPAR), static_cast<tcflag_t>(INPCK | PARMRK));
    EXPECT_EQ(OutputSpeed(comm), 9600U);
    EXPECT_EQ(comm.XoffLimit(), 1024);
    EXPECT_EQ(comm.XonLimit(), 1024);

    // Both limits follow the notify sizes: after these two calls they are 96 and 200.
    comm.SetReceiveNotifySize(4000);
    comm.SetSendNotifySize(200);
    EXPECT_EQ(comm.XoffLimit(), 96);
    EXPECT_EQ(comm.XonLimit(), 200);
}

// A rate of -1 selects the user-defined rate. Setting that rate only stores it, and it reaches the
// line at the next SetBaudRate(-1).
TEST(CommLine, UserDefinedRateReachesTheLineWhenBaudRateIsApplied) {
    PtyPair pty(kPort);
    TestComm comm;
    comm.SetPort(kPort);
    comm.SetBaudRate(-1);
    comm.SetBaudRateUserDefined(31250);
    comm.Open();
    EXPECT_EQ(OutputSpeed(comm), 31250U);

    comm.SetBaudRateUserDefined(14400);  // stored only
    EXPECT_EQ(OutputSpeed(comm), 31250U);
    comm.SetBaudRate(-1);
    EXPECT_EQ(OutputSpeed(comm), 14400U);

    // The loop includes 56000, which is not a standard termios rate, and ends back at 9600.
    for (const std::int32_t rate : {19200, 56000, 115200, 9600}) {
        comm.SetBaudRate(rate);
        EXPECT_EQ(OutputSpeed(comm), static_cast<std::uint32_t>(rate));
    }
}

TEST(CommLine, LineSettersApplyAtOnceWhileOpen) {
    PtyPair pty(kPort);
    TestComm comm;
    comm.SetPort(kPort);
    comm.Open();

    comm.SetStopBits(csb2);
    EXPECT_TRUE(LineOf(comm).c_cflag & CSTOPB);
    comm.SetStopBits(csb1);
    EXPECT_FALSE(LineOf(comm).c_cflag & CSTOPB);

    // Software flow control must drop RTS/CTS and use DC1/DC3 as start and stop. Asking for
    // RTS/CTS together with DTR/DSR must restore hardware flow and drop XON/XOFF.
    comm.SetFlowControls({cfcXonXoff});
    termios t = LineOf(comm);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    comm.SetFlowControls({cfcRtsCts, cfcDtrDsr});
    t = LineOf(comm);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));

    // A pseudo-terminal always keeps 8 data bits and no parity, so only the parity kind shows.
    comm.SetParityBits(cpbMark);
    // Mark parity is odd parity with stick parity, PARODD together with CMSPAR.
    EXPECT_EQ(LineOf(comm).c_cflag & (PARODD | CMSPAR), static_cast<tcflag_t>(PARODD | CMSPAR));
}

// Data bits and parity as written to the kernel; a pseudo-terminal does not keep them.
TEST(CommLine, DataBitsParityAndStopBitsTranslateToTermiosFlags) {
    struct ParityCase {
        TCommParityBits parity;
        tcflag_t flags;
    };
    for (const ParityCase& c :
         {ParityCase{cpbNone, 0}, ParityCase{cpbOdd, PARENB | PARODD}, ParityCase{cpbEven, PARENB},
          ParityCase{cpbMark, PARENB | PARODD | CMSPAR}, ParityCase{cpbSpace, PARENB | CMSPAR}}) {
        SCOPED_TRACE(static_cast<int>(c.parity));
        termios t{};
        // Each case starts with every parity flag set, so the check also shows that flags not
        // wanted are cleared.
        t.c_cflag = PARENB | PARODD | CMSPAR;
        posix::SetParity(t, c.parity);
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.flags);
    }

    struct SizeCase {
        TCommByteSize size;
        tcflag_t flags;
    };
    for (const SizeCase& c : {SizeCase{cbs5, CS5}, SizeCase{cbs6, CS6}, SizeCase{cbs7, CS7},
                              SizeCase{cbs8, CS8}, SizeCase{cbs4, CS7}}) {
        SCOPED_TRACE(static_cast<int>(c.size));
        termios t{};
        t.c_cflag = CS7;  // 4 data bits do not exist here: the setting stays as it was
        posix::SetByteSize(t, c.size);
        EXPECT_EQ(t.c_cflag & CSIZE, c.flags);
    }

    termios t{};
    // 1.5 stop bits have no termios flag of their own and come out as CSTOPB.
    posix::SetStopBits(t, csb15);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
}

TEST(CommLine, EventMaskBecomesTheDriverMaskAndTheWatcherAddsReceive) {
    PtyPair pty(kPort);
    TestComm comm;
    comm.SetPort(kPort);
    // A mask set while closed must not reach the driver. After Open, 0x0081 includes the watcher's
    // received-character flag.
    comm.SetEventMask({evErr});
    EXPECT_EQ(comm.DriverEventMask(), 0);
    comm.Open();
    EXPECT_EQ(comm.DriverEventMask(), 0x0081);
    // Changing the mask while open keeps the watcher's received-character flag.
    comm.SetEventMask({evErr, evBreak});
    // This value differs from 0x0081 by the flag that evBreak adds, 0x0040.
    EXPECT_EQ(comm.DriverEventMask(), 0x00C1);
    comm.Close();
    EXPECT_EQ(comm.DriverEventMask(), 0);
}

TEST(CommTransfer, WriteAcceptsExactlyOutQueueSizeBytes) {
    PtyPair pty(kPort);
    // The block is one byte longer than the limit, so both the accepted write and the refused
    // write use the same buffer. Each limit is checked on its own component.
    for (const std::uint16_t limit : {std::uint16_t{4096}, std::uint16_t{16}}) {
        SCOPED_TRACE(limit);
        TestComm comm;
        comm.SetPort(kPort);
        comm.SetOutQueueSize(limit);
        comm.Open();
        const std::string block(limit + 1, 'w');
        comm.Write(block.data(), limit);
        EXPECT_EQ(pty.Receive(limit).size(), limit);
        EXPECT_EQ(MessageOf([&] { comm.Write(block.data(), limit + 1U); }),
                  "送信データ長が長すぎる。");
    }
}

// The component has never been opened, so both transfers must raise "not started" before touching
// any device.
TEST(CommTransfer, WriteAndReadOnAClosedPortRaiseNotStarted) {
    TestComm comm;
    char buffer[4] = {};
    EXPECT_EQ(MessageOf([&] { comm.Write(buffer, 1); }), "通信が開始されていない。");
    EXPECT_EQ(MessageOf([&] { comm.Read(buffer, 1); }), "通信が開始されていない。");
}

// Only two of the five bytes asked for arrive. Read returns once its timeout passes and leaves the
// rest of the buffer as it was.
TEST(CommTransfer, ReadReturnsWhatArrivedWhenTheTimeOutPasses) {
    PtyPair pty(kPort);
    TestComm comm;
    comm.SetPort(kPort);
    comm.Open();
    pty.Send("ab");
    char buffer[5] = {'-', '-', '-', '-', '-'};
    comm.Read(buffer, 5);
    EXPECT_EQ(std::string(buffer, 5), "ab---");
}

TEST(CommTransfer, TransfersAfterAHangUpRaiseTheInputOutputError) {
    PtyPair pty(kPort);
    TestComm comm;
    comm.SetPort(kPort);
    comm.Open();
    pty.HangUp();
    char buffer[1] = {};
    // The code in the message is the errno of the failed write, 5 (EIO). Close must still work
    // after the transfer errors.
    EXPECT_EQ(MessageOf([&] { comm.Write("x", 1); }), "入出力エラー ErrorCode = 5");
    EXPECT_THROW(comm.Read(buffer, 1), ECommReadWriteError);
    comm.Close();
    EXPECT_FALSE(comm.IsOpen());
}

}  // namespace
