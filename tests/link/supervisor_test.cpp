// The link supervisor on a real port, with the test playing the camera on a pseudo-terminal's
// far end. Received bytes are handed to comm_rcv directly and the timers' handlers are called
// by hand, also from inside a box the receive handling has open, as the window's event loop
// would run them there.
#include "link/supervisor.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/frame.h"
#include "link/line_trace.h"
#include "tests/serial/pty_pair.h"
#include "tests/support/fake_link_ui.h"
#include "transactions/command_set.h"
#include "transactions/trace_words.h"

namespace {

using camlink::LinkSupervisor;

class FakeTimers : public camlink::LinkTimers {
  public:
    void SetSendTimerEnabled(bool enabled) override { send_timer = enabled; }
    void SetReplyTimerEnabled(bool enabled) override { reply_timer = enabled; }
    void SetDeadtimerEnabled(bool enabled) override { deadtimer = enabled; }
    void CloseWindow() override { ++window_closed; }

    bool send_timer = false;
    bool reply_timer = false;
    bool deadtimer = false;
    int window_closed = 0;
};

class FakeSink : public camlink::ReplySink {
  public:
    void Trans_init(int /*step*/) override {}
    void Trans_end() override { ++replies; }
    bool ReadSequenceRunning() const override { return false; }
    int TransStep() const override { return 0; }

    int replies = 0;
};

std::string Frame(std::vector<std::uint8_t> payload, std::uint8_t start = 0x02) {
    payload.resize(15, 0);
    payload.insert(payload.begin(), start);
    camlink::AppendEtxAndCrc(payload);
    return {payload.begin(), payload.end()};
}

std::string Damaged(std::string frame) {
    frame.back() = static_cast<char>(frame.back() ^ 0xFF);
    return frame;
}

class SupervisorTest : public ::testing::Test {
  protected:
    void Connect() {
        supervisor.Trans_Create();
        ASSERT_EQ(com1.Receive(1), "\x05");
        Camera("CAM\x06");
        ASSERT_EQ(data.LinkState, 1);
    }

    // The camera sends bytes; the receive handler takes them all.
    void Camera(const std::string& bytes) {
        com1.Send(bytes);
        supervisor.comm_rcv(comm, static_cast<std::uint16_t>(bytes.size()));
    }

    // A page's command: the payload written into TxFrame, then sent.
    void Command(std::vector<std::uint8_t> payload) {
        for (std::size_t k = 0; k < payload.size(); ++k)
            camlink::Payload(data.TxFrame, static_cast<int>(k)) = payload[k];
        supervisor.SrCommand(static_cast<int>(payload.size()));
    }

    void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            supervisor.ReplyTimerTimer();
    }

    // What the tool has written to COM1 since last asked: the n bytes expected, and whatever
    // more follows them within a moment.
    std::string Line(std::size_t n) {
        std::string got = com1.Receive(n);
        pollfd p{com1.master(), POLLIN, 0};
        while (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
            char buffer[256];
            const ssize_t more = read(com1.master(), buffer, sizeof buffer);
            if (more <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(more));
        }
        return got;
    }

    // The line trace of what follows, in a folder of the test's own.
    void StartTrace() {
        char dir_template[] = "/tmp/supervisor-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        trace_dir = dir_template;
        trace = camlink::LineTrace::OpenFile(trace_dir + "/trace", {.words = trans::TraceWords()});
        ASSERT_TRUE(trace);
        data.Trace = trace.get();
    }
    std::string EndTrace() {
        data.Trace = nullptr;
        trace.reset();
        std::ifstream in(trace_dir + "/trace");
        std::string text{std::istreambuf_iterator<char>(in), {}};
        std::filesystem::remove_all(trace_dir);
        return text;
    }

    static constexpr std::size_t kFrame = 19;

    static constexpr int kTimeOut = LinkSupervisor::kReplyTicks + 1;

    serial_test::PtyPair com1{1};
    serial_test::PtyPair com2{2};
    serial_test::TestComm comm;
    camlink::LinkData data;
    testsupport::FakeLinkUi ui;
    FakeTimers timers;
    FakeSink sink;
    LinkSupervisor supervisor{data, comm, ui, timers, sink, trans::AnswersCommand};
    std::string trace_dir;
    std::unique_ptr<camlink::LineTrace> trace;
};

TEST_F(SupervisorTest, NoTimeOutWhileAReceiveBoxHoldsTheReplyBack) {
    Connect();
    const std::pair<std::string, std::function<void()>> boxes[] = {
        {"comm LINK_STATUS", [&] { Camera("\x06\x06"); }},
        {"Framing ERR.",
         [&] {
             Camera("\x06");
             supervisor.Comm1CommEvent(comm, {serial::evErr});
         }},
    };
    for (const auto& [text, open_box] : boxes) {
        SCOPED_TRACE(text);
        ui.messages.clear();
        Command({0x21, 0x13, 0x08});
        const std::string sent = Line(kFrame);
        ui.on_message = [&] { Ticks(4 * kTimeOut); };  // the box stays open a long while
        open_box();
        ui.on_message = nullptr;
        ASSERT_EQ(ui.messages.size(), 1U);
        EXPECT_EQ(ui.messages[0].first, text);
        EXPECT_EQ(timers.window_closed, 0);
        Ticks(kTimeOut);                // once the box is closed the supervision counts on
        EXPECT_EQ(Line(kFrame), sent);  // the one resend, none while the box was open
        Camera("\x06" + Frame({0xA0, 0x13, 0x08}));
        EXPECT_EQ(Line(1), "\x06");
        EXPECT_EQ(data.CommandBusy, 0);
    }
}

// Panel 0 says a reply is overdue until it comes, then shows what it showed before, unless a
// newer text (a damaged frame's) has taken the waiting text's place meanwhile.
TEST_F(SupervisorTest, AnOverdueReplyIsShownInPanelZeroUntilItComes) {
    Connect();
    const std::string port_text = ui.panels[0];
    for (const bool damaged_meanwhile : {false, true}) {
        SCOPED_TRACE(damaged_meanwhile ? "a damaged frame meanwhile" : "nothing meanwhile");
        Command({0x21, 0x13, 0x08});
        const std::string sent = Line(kFrame);
        Ticks(LinkSupervisor::kOverdueTicks - 1);
        EXPECT_EQ(ui.panels[0], port_text);
        Ticks(1);
        EXPECT_EQ(ui.panels[0], "No reply - waiting");
        Ticks(kTimeOut - LinkSupervisor::kOverdueTicks);
        EXPECT_EQ(Line(kFrame), sent);
        EXPECT_EQ(ui.panels[0], "No reply - retrying");
        ASSERT_FALSE(ui.diagnostics.empty());
        EXPECT_EQ(ui.diagnostics.back().rfind("no reply from the camera on COM1", 0), 0u);
        Camera("\x06");
        if (damaged_meanwhile) {
            Camera(Damaged(Frame({0xA0, 0x13, 0x08})));
            EXPECT_EQ(Line(1), "\x15");
        }
        Camera(Frame({0xA0, 0x13, 0x08}));
        EXPECT_EQ(Line(1), "\x06");
        EXPECT_EQ(data.CommandBusy, 0);
        if (damaged_meanwhile) {
            EXPECT_EQ(ui.panels[0].rfind("ERROR SEQ = ", 0), 0u) << ui.panels[0];
        } else {
            EXPECT_EQ(ui.panels[0], port_text);
        }
    }
}

TEST_F(SupervisorTest, RefusedCommandLeavesTheFrameInFlightAndTheResendRepeatsIt) {
    Connect();
    Command({0x21, 0x13, 0x08});
    const std::string sent = Line(kFrame);
    const camlink::CommandFrame in_flight = data.TxFrame;
    Command({0xF1});  // Reset while busy
    EXPECT_EQ(ui.panels[1], "Busy");
    EXPECT_EQ(data.TxFrame, in_flight);
    EXPECT_EQ(data.NoAckExpected, 0);
    Camera("\x06");
    Ticks(kTimeOut);
    EXPECT_EQ(Line(kFrame), sent);
    Camera("\x06" + Frame({0xA0, 0x13, 0x08}));
    EXPECT_EQ(sink.replies, 1);
    EXPECT_EQ(data.T(0), 0x21);  // the reply is decoded against its own command
}

TEST_F(SupervisorTest, DamagedFrameWhileIdleIsRefusedWithoutMakingTheToolBusy) {
    Connect();
    Camera(Damaged(Frame({0xA0, 0x15, 0x02})));
    EXPECT_EQ(Line(1), "\x15");
    EXPECT_EQ(data.CommandBusy, 0);
    EXPECT_EQ(data.ReplyTicks, -1);
    Ticks(3 * kTimeOut);
    Command({0x31, 0x15, 0x02});
    EXPECT_EQ(ui.panels[1], "");
    EXPECT_EQ(Line(kFrame).size(), kFrame);  // that command alone: nothing repeated unasked
}

TEST_F(SupervisorTest, ResendDropsAFrameCutShort) {
    Connect();
    Command({0x31, 0x15, 0x02});
    const std::string sent = Line(kFrame);
    Camera("\x06" + Frame({0xA0, 0x15, 0x02, 0x07}).substr(0, 10));
    Ticks(kTimeOut);
    EXPECT_EQ(Line(kFrame), sent);
    Camera("\x06" + Frame({0xA0, 0x15, 0x02, 0x07}));
    EXPECT_EQ(sink.replies, 1);
    EXPECT_EQ(data.R(3), 0x07);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(data.CommandBusy, 0);
}

TEST_F(SupervisorTest, ReplyThatKeepsArrivingDamagedIsGivenUpOn) {
    Connect();
    Command({0x31, 0x15, 0x02});
    Line(kFrame);
    const std::string damaged = Damaged(Frame({0xA0, 0x15, 0x02}));
    Camera("\x06" + damaged);
    for (int i = 0; i < LinkSupervisor::kRepeatAllowance; ++i)
        Camera(damaged);  // the camera repeats after each NAK, damaged again
    EXPECT_EQ(Line(LinkSupervisor::kRepeatAllowance),
              std::string(LinkSupervisor::kRepeatAllowance, '\x15'));
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_EQ(ui.messages[0].first, " Serial Port not connected ");
    EXPECT_EQ(ui.messages[0].second, "Comm.ERR");
    EXPECT_EQ(timers.window_closed, 1);
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_FALSE(timers.reply_timer);
}

TEST_F(SupervisorTest, ReceiveHandlerStopsWhenTheLineChangedUnderItsBox) {
    // While connecting, the line on COM1 sends a frame with a bad ETX, then more.
    supervisor.Trans_Create();
    ASSERT_EQ(com1.Receive(1), "\x05");
    ui.on_message = [&] {
        ui.on_message = nullptr;
        for (int i = 0; i <= LinkSupervisor::kTicksPerPort; ++i)
            supervisor.SendTimerTimer();  // the connection moves to COM2 meanwhile
    };
    std::string old_line = Frame({0xA0});
    old_line[16] = 0x55;
    Camera(old_line + "OLD\x06");
    EXPECT_EQ(ui.messages.size(), 1U);  // "sr_err1"
    EXPECT_EQ(comm.Port(), 2);
    EXPECT_EQ(com2.Receive(1), "\x05");
    EXPECT_EQ(ui.panels[0], "COM2 - 9600bps");  // no error of the old line written over it
    EXPECT_EQ(data.LinkState, 0);               // the old line's ACK was not taken
    EXPECT_EQ(data.CameraId, "");
    com2.Send("CAM2\x06");
    supervisor.comm_rcv(comm, 5);
    EXPECT_EQ(data.LinkState, 1);
    EXPECT_EQ(data.CameraId, "CAM2");
}

// A line that brings only garbage: each receive error raises its box, the operator closes each
// one, and the tool gives up at the limit instead of raising boxes for ever.
TEST_F(SupervisorTest, ABabblingLineIsGivenUpOnAfterReceiveErrorsInARow) {
    Connect();
    std::string bad_etx = Frame({0xA0, 0x13});
    bad_etx[16] = 0x55;
    const std::function<void()> errors[] = {
        [&] { Camera(bad_etx); },
        [&] { supervisor.Comm1CommEvent(comm, {serial::evErr}); },
        [&] {
            Camera(Damaged(Frame({0xA0, 0x13})));
        },
        [&] {  // a control byte where the reply is due
            Command({0x31, 0x13});
            Camera("\x06\x06");
        },
        [&] {  // a good frame, but the reply to another read
            Command({0x31, 0x13});
            Camera("\x06" + Frame({0xA0, 0x14}));
        },
    };
    const auto error = [&](int i) { errors[i % std::size(errors)](); };

    // A reply between them starts the count again.
    for (int i = 0; i < LinkSupervisor::kReceiveErrorLimit - 1; ++i)
        error(i);
    Command({0x31, 0x13});
    Camera("\x06" + Frame({0xA0, 0x13}));
    ASSERT_EQ(sink.replies, 1);
    for (int i = 0; i < LinkSupervisor::kReceiveErrorLimit - 1; ++i)
        error(i);
    EXPECT_EQ(timers.window_closed, 0);
    EXPECT_TRUE(comm.IsOpen());

    error(LinkSupervisor::kReceiveErrorLimit - 1);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back(),
              std::make_pair(std::string(" Serial Port not connected "), std::string("Comm.ERR")));
    EXPECT_EQ(timers.window_closed, 1);
    EXPECT_FALSE(comm.IsOpen());
    ASSERT_FALSE(ui.diagnostics.empty());
    EXPECT_EQ(ui.diagnostics.back(),
              "giving up: the line on " + comm.PortLabel(1) +
                  " brought 5 receive errors in a row and not one reply to the command (noise, "
                  "another line speed, another device sending, or replies to other commands)");
}

// A camera that sends its last reply once more (it missed the tool's ACK), a frame for
// another address, a short frame: each is acknowledged and said in the trace, and the reply
// awaited is still awaited, with its supervision running on as if nothing had come.
TEST_F(SupervisorTest, AGoodFrameThatAnswersAnotherCommandIsNotTaken) {
    StartTrace();
    Connect();
    Command({0x31, 0x0C, 0x00, 0x11});
    const std::string sent = Line(kFrame);
    std::vector<std::uint8_t> short_bytes = {0x01, 0x12, 0x34};
    camlink::AppendEtxAndCrc(short_bytes);
    const std::string short_frame(short_bytes.begin(), short_bytes.end());
    Camera("\x06" + Frame({0xA0, 0x0C, 0x00, 0x10, 0xAA, 0xAA}));
    Camera(Frame({0xA0, 0x40, 0x00, 0x11, 0xBB, 0xBB}) + short_frame);
    EXPECT_EQ(Line(3), "\x06\x06\x06");
    EXPECT_EQ(sink.replies, 0);
    EXPECT_EQ(data.LinkState, 2);
    EXPECT_EQ(data.CommandBusy, 1);
    EXPECT_TRUE(ui.messages.empty());

    // Not a reply, so the command is sent again in its time.
    Ticks(kTimeOut);
    EXPECT_EQ(Line(kFrame), sent);
    Camera("\x06" + Frame({0xA0, 0x0C, 0x00, 0x11, 0x12, 0x34}));
    EXPECT_EQ(Line(1), "\x06");
    EXPECT_EQ(sink.replies, 1);
    EXPECT_EQ(data.R(4), 0x12);
    EXPECT_EQ(data.CommandBusy, 0);

    // A write's reply is read for its status alone.
    Command({0x21, 0x13, 0x08});
    Line(kFrame);
    Camera("\x06" + Frame({0xA0, 0x55}));
    EXPECT_EQ(sink.replies, 2);

    const std::string text = EndTrace();
    for (const char* line :
         {"a reply to read DSP EEPROM 0010 while 0011 is awaited: not taken",
          "a reply to read MPU EEPROM 0011 while read DSP EEPROM 0011 is awaited: not taken",
          "a short frame 1234 while read DSP EEPROM 0011 is awaited: not taken"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

// Replies that all arrive broken (a wrong byte where ETX is due, which asks for no repeat) are
// not a camera that stopped answering: the give-up says which it was, on the terminal and in
// the trace, for a command sent twice and for a block waited for twice.
TEST_F(SupervisorTest, RepliesThatAllArriveBrokenAreGivenUpOnAsBroken) {
    StartTrace();
    Connect();
    std::string broken = Frame({0xA0, 0x15, 0x02});
    broken[16] = 0x55;
    Command({0x31, 0x15, 0x02});
    const std::string sent = Line(kFrame);
    Camera("\x06" + broken);
    Ticks(kTimeOut);
    EXPECT_EQ(Line(kFrame), sent);
    Camera("\x06" + broken);
    EXPECT_EQ(timers.window_closed, 0);
    Ticks(kTimeOut);
    EXPECT_EQ(timers.window_closed, 1);
    EXPECT_FALSE(comm.IsOpen());
    const std::string why = "every reply from the camera on " + comm.PortLabel(1) +
                            " to a command sent twice arrived broken (2 broken frames, not one "
                            "good)";
    ASSERT_FALSE(ui.diagnostics.empty());
    EXPECT_EQ(ui.diagnostics.back(), "giving up: " + why);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back(),
              std::make_pair(std::string(" Serial Port not connected "), std::string("Comm.ERR")));
    const std::string text = EndTrace();
    for (const std::string& line :
         {std::string("link         no reply within 10 s (1 broken frames and no good reply): the "
                      "command goes out once more\n"),
          "link         giving up: " + why + "\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(text.find("stopped answering"), std::string::npos) << text;
}

TEST_F(SupervisorTest, BlockRepliesThatAllArriveBrokenAreGivenUpOnAsBroken) {
    Connect();
    std::string broken = Frame({0xA0});
    broken[16] = 0x55;
    const std::vector<std::uint8_t> image(256, 0x5A);
    const std::vector<std::uint8_t> block = camlink::BlockFrame(0x01, 0x71, image.data(), 256);
    ASSERT_TRUE(supervisor.BeginBlock());
    supervisor.WriteBlock(block, block.size());
    EXPECT_EQ(Line(block.size()).size(), block.size());
    Camera("\x06" + broken);
    Ticks(kTimeOut);
    EXPECT_EQ(Line(0), "");  // a block is never sent twice
    Camera(broken);
    Ticks(kTimeOut);
    EXPECT_EQ(timers.window_closed, 1);
    ASSERT_FALSE(ui.diagnostics.empty());
    EXPECT_EQ(ui.diagnostics.back(),
              "giving up: every reply from the camera on " + comm.PortLabel(1) +
                  " to an EEPROM block arrived broken (2 broken frames, not one good)");
}

}  // namespace
