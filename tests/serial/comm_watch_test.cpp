// The watcher thread and the hand-over of its notifications: order, no re-entry (also from a
// handler's nested event loop), handler exceptions, closing while bytes arrive, hang-up, and
// bytes that the driver's line-error marking doubles.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "serial/comm.h"
#include "serial/comm_watch.h"
#include "tests/serial/pty_pair.h"
#include "tests/serial/test_event_thread.h"

namespace {

using namespace serial;
using serial_test::PtyPair;
using serial_test::TestComm;
using serial_test::TestEventThread;

constexpr std::uint8_t kPort = 8;

TEST(CommWatchClassify, OneWakeUpGivesOneNotificationByPrecedence) {
    struct Case {
        std::uint16_t flags;
        NotificationKind kind;
        std::uint16_t event_bits;
    };
    const Case cases[] = {
        {0x0081, NotificationKind::kReceive, 0},   // line error with bytes: bytes only
        {0x0005, NotificationKind::kReceive, 0},   // bytes before an empty output queue
        {0x00C4, NotificationKind::kTransmit, 0},  // empty output queue before line events
        {0x0080, NotificationKind::kEvent, 0x0080},
        {0x037A, NotificationKind::kEvent, 0x017A},  // evPerr is never passed on
        {0x0000, NotificationKind::kNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const WakeUpKind got = ClassifyWakeUp(c.flags);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.event_bits, c.event_bits);
    }
}

class CommWatchTest : public ::testing::Test {
  protected:
    CommWatchTest() : pty_(kPort), comm_(&events_) {
        comm_.SetPort(kPort);
        comm_.OnHandlerException = [this](const std::exception& e) { errors_.push_back(e.what()); };
    }

    // The usual receive handler: reads exactly the bytes it was told about.
    void ReadAll(std::uint16_t size) {
        std::string bytes(size, '\0');
        comm_.Read(bytes.data(), size);
        received_ += bytes;
    }

    std::size_t Waiting() {
        int n = 0;
        ioctl(comm_.Handle(), FIONREAD, &n);
        return static_cast<std::size_t>(n);
    }

    PtyPair pty_;
    TestEventThread events_;
    TestComm comm_;
    std::string received_;
    std::vector<std::string> errors_;
    int calls_ = 0;
    int depth_ = 0;
    int max_depth_ = 0;
};

TEST_F(CommWatchTest, BytesAreDeliveredInOrderAndANestedLoopDoesNotReenter) {
    comm_.OnCommReceive = [this](TComm&, std::uint16_t size) {
        max_depth_ = std::max(max_depth_, ++depth_);
        ++calls_;
        ReadAll(size);
        if (calls_ == 1) {
            // A modal box: more bytes come and the nested loop runs posted work.
            pty_.Send("def");
            EXPECT_TRUE(events_.PumpUntil([this] { return Waiting() >= 3; }));
            events_.PumpPending();
        }
        --depth_;
    };
    comm_.Open();
    pty_.Send("abc");
    EXPECT_TRUE(events_.PumpUntil([this] { return received_.size() >= 6; }));
    EXPECT_EQ(received_, "abcdef");
    EXPECT_EQ(max_depth_, 1);
}

TEST_F(CommWatchTest, NotificationOfANewOpeningWaitsForTheRunningHandler) {
    comm_.OnCommReceive = [this](TComm&, std::uint16_t size) {
        max_depth_ = std::max(max_depth_, ++depth_);
        ++calls_;
        ReadAll(size);
        if (calls_ == 1) {
            // Inside the modal box the port is closed and opened again, and a byte arrives.
            const int posted = events_.Posted();
            comm_.Close();
            comm_.Open();
            pty_.Send("x");
            EXPECT_TRUE(events_.PumpUntil([&] { return events_.Posted() > posted; }));
            EXPECT_EQ(calls_, 1);
        }
        --depth_;
    };
    comm_.Open();
    pty_.Send("a");
    EXPECT_TRUE(events_.PumpUntil([this] { return received_ == "ax"; }));
    EXPECT_EQ(calls_, 2);
    EXPECT_EQ(max_depth_, 1);
}

TEST_F(CommWatchTest, HandlerExceptionIsReportedOnceAndTheNextByteStillArrives) {
    comm_.OnCommReceive = [this](TComm&, std::uint16_t size) {
        if (++calls_ == 1)
            throw ECommError("受信失敗");
        ReadAll(size);
    };
    comm_.Open();
    pty_.Send("a");
    ASSERT_TRUE(events_.PumpUntil([this] { return !errors_.empty(); }));
    // The unread byte stays in the queue and comes with the next notification.
    pty_.Send("b");
    EXPECT_TRUE(events_.PumpUntil([this] { return received_ == "ab"; }));
    EXPECT_EQ(errors_, std::vector<std::string>{"受信失敗"});
    EXPECT_EQ(calls_, 2);
}

TEST_F(CommWatchTest, BytesLeftUnreadWakeNobodyUntilMoreArrive) {
    std::vector<std::uint16_t> sizes;
    int transmits = 0;
    comm_.OnCommReceive = [&](TComm&, std::uint16_t size) { sizes.push_back(size); };
    comm_.OnCommTransmit = [&](TComm&, std::uint16_t) { ++transmits; };
    comm_.SetEventMask({evTxempty});
    comm_.Open();
    pty_.Send("a");
    ASSERT_TRUE(events_.PumpUntil([&] { return sizes.size() == 1; }));
    // A watcher that kept reporting the unread byte would never get to the empty output
    // queue: received bytes take precedence.
    comm_.Write("z", 1);
    ASSERT_TRUE(events_.PumpUntil([&] { return transmits == 1; }));
    EXPECT_EQ(sizes.size(), 1U);

    pty_.Send("b");
    ASSERT_TRUE(events_.PumpUntil([&] { return sizes.size() == 2; }));
    EXPECT_EQ(sizes, (std::vector<std::uint16_t>{1, 2}));
}

TEST_F(CommWatchTest, NothingIsRaisedWhenTheQueueIsEmptyByHandlingTime) {
    comm_.OnCommReceive = [this](TComm&, std::uint16_t size) {
        ++calls_;
        ReadAll(size);
    };
    comm_.Open();
    pty_.Send("abc");
    ASSERT_TRUE(events_.WaitPosted(1));
    char early[3];
    comm_.Read(early, 3);
    events_.PumpPending();
    EXPECT_EQ(calls_, 0);

    pty_.Send("d");
    EXPECT_TRUE(events_.PumpUntil([this] { return received_ == "d"; }));
    EXPECT_EQ(calls_, 1);
}

TEST_F(CommWatchTest, OutputQueueRunningEmptyRaisesTransmit) {
    std::vector<std::uint16_t> sizes;
    comm_.OnCommTransmit = [&](TComm&, std::uint16_t size) { sizes.push_back(size); };
    comm_.SetEventMask({evTxempty});
    comm_.Open();
    comm_.Write("abc", 3);
    EXPECT_TRUE(events_.PumpUntil([&] { return !sizes.empty(); }));
    EXPECT_EQ(sizes, std::vector<std::uint16_t>{0});
}

TEST_F(CommWatchTest, HangUpIsReportedOnceAndEndsTheWatcher) {
    int hang_ups = 0;
    comm_.OnCommReceive = [this](TComm&, std::uint16_t size) { ReadAll(size); };
    comm_.OnCommHangUp = [&](TComm& sender) {
        ++hang_ups;
        EXPECT_TRUE(sender.IsOpen());
    };
    comm_.Open();
    ASSERT_TRUE(comm_.WatcherRunning());
    pty_.HangUp();
    EXPECT_TRUE(events_.PumpUntil([&] { return hang_ups > 0 && !comm_.WatcherRunning(); }));
    events_.PumpPending();
    EXPECT_EQ(hang_ups, 1);
    comm_.Close();
}

// What the port brings while a handler runs is noted, not lost: the hang-up comes once the
// handler has returned, and not before.
TEST_F(CommWatchTest, AHangUpWhileAHandlerRunsIsReportedAfterIt) {
    int hang_ups = 0;
    comm_.OnCommReceive = [&](TComm&, std::uint16_t size) {
        ReadAll(size);
        pty_.HangUp();
        // A modal box, open until the port shows the hang-up to the watcher too.
        EXPECT_TRUE(events_.PumpUntil([&] {
            pollfd p{comm_.Handle(), POLLIN, 0};
            return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
        }));
        EXPECT_EQ(hang_ups, 0);
    };
    comm_.OnCommHangUp = [&](TComm&) { ++hang_ups; };
    comm_.Open();
    pty_.Send("a");
    EXPECT_TRUE(events_.PumpUntil([&] { return hang_ups > 0 && !comm_.WatcherRunning(); }));
    EXPECT_EQ(received_, "a");
    EXPECT_EQ(hang_ups, 1);
    comm_.Close();
}

// The port asks the driver to mark bytes received with a line error, so a data byte 0xFF
// (a CRC byte, say) reaches the driver's queue doubled; the owner gets it once.
TEST_F(CommWatchTest, ByteFFArrivesOnceAndIsCountedOnce) {
    std::vector<std::uint16_t> sizes;
    comm_.OnCommReceive = [&](TComm&, std::uint16_t size) {
        sizes.push_back(size);
        ReadAll(size);
    };
    comm_.Open();
    const std::string bytes("\x03\xFF\xFF\x00", 4);
    pty_.Send(bytes);
    ASSERT_TRUE(events_.PumpUntil([this] { return received_.size() >= 4; }));
    EXPECT_EQ(received_, bytes);
    EXPECT_EQ(sizes, std::vector<std::uint16_t>{4});
}

TEST(CommWatchDirect, HandlerOnTheWatcherThreadMayCloseThePort) {
    PtyPair pty(kPort);
    TestComm comm;  // no event thread: handlers run on the watcher thread
    comm.SetPort(kPort);
    std::atomic<bool> closed{false};
    comm.OnCommReceive = [&](TComm& sender, std::uint16_t) {
        sender.Close();
        closed = true;
    };
    comm.Open();
    pty.Send("a");
    ASSERT_TRUE(serial_test::WaitUntil([&] { return closed.load(); }));
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_FALSE(comm.WatcherRunning());
    comm.Open();
    EXPECT_TRUE(comm.WatcherRunning());
}

// With and without an event thread: once Close has returned no handler runs, although the
// far end keeps sending.
class CommCloseWhileReceiving : public ::testing::TestWithParam<bool> {};

TEST_P(CommCloseWhileReceiving, NoHandlerRunsAfterCloseReturned) {
    const bool with_event_thread = GetParam();
    PtyPair pty(kPort);
    TestEventThread events;
    TestComm comm(with_event_thread ? &events : nullptr);
    comm.SetPort(kPort);
    std::atomic<bool> closed{false};
    std::atomic<int> late_calls{0};
    std::atomic<std::size_t> received{0};
    std::atomic<bool> on_watcher_thread{false};
    const auto test_thread = std::this_thread::get_id();
    comm.OnCommReceive = [&](TComm& sender, std::uint16_t size) {
        if (closed)
            ++late_calls;
        on_watcher_thread = std::this_thread::get_id() != test_thread;
        std::string bytes(size, '\0');
        sender.Read(bytes.data(), size);
        received += size;
    };
    comm.Open();

    std::atomic<bool> stop{false};
    std::thread far_end([&] {
        while (!stop) {
            if (write(pty.master(), "0123456789abcdef", 16) < 0) {
                pollfd p{pty.master(), POLLOUT, 0};
                poll(&p, 1, 10);
            }
        }
    });
    EXPECT_TRUE(events.PumpUntil([&] { return received > 256; }));
    comm.Close();
    closed = true;
    events.PumpPending();
    stop = true;
    far_end.join();

    EXPECT_EQ(late_calls, 0);
    EXPECT_FALSE(comm.WatcherRunning());
    EXPECT_EQ(on_watcher_thread, !with_event_thread);
}

INSTANTIATE_TEST_SUITE_P(EventThreadOrDirect, CommCloseWhileReceiving, ::testing::Bool());

}  // namespace
