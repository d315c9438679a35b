// The line trace: how the bytes of each direction become described lines, whatever pieces they
// arrive in, and the writer: flushed lines, the size bound, a full queue, a file it cannot open.
#include "link/line_trace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "link/frame.h"

namespace {

using camlink::LineTrace;
using camlink::TraceDecoder;
using camlink::TraceDirection;
using Bytes = std::vector<std::uint8_t>;

constexpr TraceDirection kTo = TraceDirection::kToCamera;
constexpr TraceDirection kFrom = TraceDirection::kFromCamera;

// A one-entry command set: only a payload that starts 31 15 has a name, and its count of 3 says
// how many payload bytes the command uses, so its line shows "31 15 02" and not all fifteen. Any
// other payload gets an empty name, and a frame with such a payload shows in the traces as not in
// the command set.
std::string NameOf(const std::uint8_t* payload, int* count) {
    if (payload[0] != 0x31 || payload[1] != 0x15)
        return "";
    *count = 3;
    return "read Menu1 block";
}
// A reply is named by the command it answers: a reply whose first byte is 0xA0 reads as done, and
// any other first byte as refused.
std::string ReplyOf(const std::uint8_t* command, const std::uint8_t* reply) {
    int count = 0;
    return "to " + NameOf(command, &count) + ": " + (reply[0] == 0xA0 ? "done" : "refused");
}
// TraceDecoder and LineTrace::Options take these functions by pointer; a namespace-scope constant
// outlives every decoder and trace the tests build.
const camlink::CommandWords kWords{&NameOf, &ReplyOf};

// Builds a 19-byte frame: the payload is padded or cut to 15 bytes, the start byte goes in front,
// and AppendEtxAndCrc adds ETX and the two CRC bytes. Another start byte builds frames the decoder
// must reject or read differently.
Bytes Frame(Bytes payload, std::uint8_t start = camlink::STX) {
    payload.resize(15, 0);
    payload.insert(payload.begin(), start);
    camlink::AppendEtxAndCrc(payload);
    return payload;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The describer's lines without their time column, for bytes fed in pieces of `piece`.
std::string Described(const std::vector<std::pair<TraceDirection, Bytes>>& traffic,
                      std::size_t piece = 1000) {
    // Every piece is stamped 1.5, so the lines differ only if the way the bytes are cut changes
    // what the decoder makes of them.
    TraceDecoder d(&kWords);
    std::string out;
    for (const auto& [dir, bytes] : traffic) {
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            d.Bytes(1.5, dir, bytes.data() + at, std::min(piece, bytes.size() - at), out);
    }
    std::string lines;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        // Each line in out ends in a newline and begins with the time column "      1.500  ", 13
        // characters, which is cut off so the expected text needs no times.
        lines += out.substr(at + 13, end - at - 13) + "\n";  // "      1.500  "
        at = end + 1;
    }
    return lines;
}

TEST(TraceDecoder, AConnectionAndAnExchangeLineByLineInAnyPieces) {
    const Bytes command = Frame({0x31, 0x15, 0x02});
    const Bytes reply = Frame({0xA0, 0x15, 0x02, 0x04});
    const std::string expected =
        "to camera    05 | ENQ\n"
        "from camera  43 41 4D 2D 37 | identification text \"CAM-7\"\n"
        "from camera  06 | ACK\n"
        "to camera    02 31 15 02 00 00 00 00 00 00 00 00 00 00 00 00 03 48 43 | command 31 15 02: "
        "read Menu1 block, CRC good\n"
        "from camera  06 | ACK\n"
        "from camera  02 A0 15 02 04 00 00 00 00 00 00 00 00 00 00 00 03 30 E0 | reply to read "
        "Menu1 block: done, CRC good\n"
        "to camera    06 | ACK\n";
    // Pieces of 1 and 2 split every multi-byte run, 7 cuts a 19-byte frame across three calls as
    // 7, 7 and 5, and 1000 passes each batch whole. All four must give the same lines.
    for (std::size_t piece : {1, 2, 7, 1000}) {
        EXPECT_EQ(Described({{kTo, {0x05}},
                             {kFrom, Join({{'C', 'A', 'M', '-', '7', 0x06}})},
                             {kTo, command},
                             {kFrom, Join({{0x06}, reply})},
                             {kTo, {0x06}}},
                            piece),
                  expected)
            << "in pieces of " << piece;
    }
}

TEST(TraceDecoder, WhatTheFramesAreAndWhatIsWrongWithThem) {
    // Flipping every bit of the last byte changes only the carried CRC's low byte: the line shows
    // B411 carried against B4EE computed, since 0xEE ^ 0xFF is 0x11.
    Bytes damaged = Frame({0xA0, 0x15, 0x02});
    damaged.back() ^= 0xFF;
    Bytes no_etx = Frame({0xA0});
    // 0x55 stands where ETX is due at index 16, and the CRC bytes are cut off.
    no_etx[16] = 0x55;
    no_etx.resize(17);
    // 256 bytes are the 128 words that the block frame's line names.
    Bytes image(256, 0x5A);
    const struct {
        TraceDirection dir;
        Bytes bytes;
        const char* line;
    } cases[] = {
        // A command the set does not hold: its whole payload.
        {kTo, Frame({0x21, 0x99, 0x07}),
         "command 21 99 07 00 00 00 00 00 00 00 00 00 00 00 00: not in the command set, CRC good"},
        {kFrom, Frame({0xE0, 0x10}), "reply: refused E0, CRC good"},
        {kFrom, damaged, "reply: done, CRC bad (carries B411, the bytes give B4EE)"},
        // Every payload byte the command uses, the trailing zeros too.
        {kTo, Frame({0x31, 0x15, 0x00}), "command 31 15 00: read Menu1 block, CRC good"},
        {kFrom, no_etx, "frame broken: 55 where ETX is due"},
        {kFrom, {0x11, 0x12, 0x34, 0x03, 0xC4, 0xF6}, "short frame 12 34, CRC good"},
        {kTo, camlink::BlockFrame(camlink::DC1, 0x81, image.data(), image.size()),
         "block frame: MPU EEPROM block, type 7F, 128 words (code 81), CRC good"},
        {kTo, {camlink::SOH, 0x77}, "no block code after SOH"},
        // The camera reads on from the command frame behind a stray start byte.
        {kTo, Join({{camlink::STX, 'q', 'r'}, Frame({0x21, 0x99})}),
         "frame broken: 00 where ETX is due; read on from the next start byte"},
        {kTo, Join({{camlink::STX, 'q', 'r'}, Frame({0x21, 0x99})}),
         "command 21 99 00 00 00 00 00 00 00 00 00 00 00 00 00: not in the command set, CRC good"},
        {kTo, {0x15}, "NAK"},
        {kFrom, {0x16}, "SYN"},
        {kTo, {'x', 0x0A}, "bytes outside any frame \"x\\x0A\""},
        // Text is the identification only as the answer to ENQ.
        {kFrom, {'"', 0x03}, "bytes outside any frame \"\\\"\\x03\""},
        // An escape is never followed by a hex digit that would read as part of it.
        {kFrom, {0x13, '7', 'x', 0x10, 'A'}, "bytes outside any frame \"\\x13\"\"7x\\x10\"\"A\""},
    };
    for (const auto& c : cases) {
        // A case passes if its text appears anywhere in the output between " | " and a newline, so
        // the other lines the same bytes produce do not matter.
        const std::string lines = Described({{c.dir, c.bytes}, {kTo, {0x06}}});
        EXPECT_NE(lines.find(std::string(" | ") + c.line + "\n"), std::string::npos)
            << c.line << "\n"
            << lines;
    }
}

TEST(TraceDecoder, EventsComeAfterTheTextBeforeThemAndAResendCutsAFrameShortWhenItCame) {
    TraceDecoder d(&kWords);
    std::string out;
    const Bytes reply = Frame({0xA0});
    const std::uint8_t enq = camlink::ENQ;
    // The ENQ at 0.5 makes the text that follows it the identification.
    d.Bytes(0.5, kTo, &enq, 1, out);
    d.Bytes(1, kFrom, reinterpret_cast<const std::uint8_t*>("CAM"), 3, out);
    // The event writes the pending identification line, stamped 1, before its own line at 2.
    d.Event(2, "port", "COM1 (/dev/ttyS0) closed", out);
    // Only 7 of the reply's 19 bytes arrive here. Restart then ends that partial frame as cut
    // short, stamped 3 when its bytes came, and the whole reply at 5 is read from its start byte.
    d.Bytes(3, kFrom, reply.data(), 7, out);
    d.Restart(kFrom, out);
    d.Bytes(5, kFrom, reply.data(), reply.size(), out);
    EXPECT_EQ(
        out,
        "      0.500  to camera    05 | ENQ\n"
        "      1.000  from camera  43 41 4D | identification text \"CAM\"\n"
        "      2.000  port         COM1 (/dev/ttyS0) closed\n"
        // Stamped when its bytes came, not when the resend gave up on it.
        "      3.000  from camera  02 A0 00 00 00 00 00 | frame cut short (7 bytes of 19)\n"
        "      5.000  from camera  02 A0 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03 79 38 | "
        "reply: done, CRC good\n");
}

// Each test gets a fresh directory from mkdtemp, which TearDown removes with everything in it.
class LineTraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/line_trace_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { (void)!std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string Path(const char* name) const { return dir_ + "/" + name; }
    // A file that cannot be opened reads as the empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string dir_;
};

// The header names the program and port from the options and stamps the start in UTC to the
// millisecond.
const std::regex kHeader(
    R"(# tool 1\.0 line trace of COM1 \(/dev/ttyUSB0\), begun 20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z; times in ms since then)");
// Fields not named keep their defaults; tests that need append or a size limit set them on a copy.
const LineTrace::Options kTool{
    .words = &kWords, .program = "tool 1.0", .port = "COM1 (/dev/ttyUSB0)"};

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST_F(LineTraceTest, EachLineIsInTheFileOnceFlushedAndTheHeaderComesFirst) {
    auto trace = LineTrace::OpenFile(Path("t.log"), kTool);
    ASSERT_TRUE(trace);
    const std::uint8_t enq = 0x05;
    trace->PortOpened("COM1 (/dev/ttyUSB0)");
    trace->Bytes(kTo, &enq, 1);
    // Flush puts the port line and the ENQ line in the file while the trace is still open. The ENQ
    // line must be the file's last 24 characters.
    trace->Flush();
    const std::string text = Read(Path("t.log"));
    EXPECT_TRUE(std::regex_match(FirstLine(text), kHeader)) << text;
    EXPECT_NE(text.find("  port         COM1 (/dev/ttyUSB0) opened\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 24), "  to camera    05 | ENQ\n");
}

TEST_F(LineTraceTest, ARunBeginsTheFileAnewUnlessItAppends) {
    LineTrace::Options append = kTool;
    append.append = true;
    // Each trace is destroyed at the end of its iteration, which writes its line. The appending
    // second run adds a new header after the first run's line, so both runs stay.
    for (const auto& [event, options] : {std::pair{"first run", kTool}, {"second run", append}}) {
        auto trace = LineTrace::OpenFile(Path("t.log"), options);
        ASSERT_TRUE(trace);
        trace->Event("link", event);
    }
    std::string text = Read(Path("t.log"));
    EXPECT_NE(text.find(" first run\n# tool 1.0 line trace of "), std::string::npos) << text;
    EXPECT_NE(text.find(" second run\n"), std::string::npos) << text;

    // The temporary trace is destroyed at the end of this statement, so its line is written before
    // the read; without append, the file is started over and only the third run remains.
    LineTrace::OpenFile(Path("t.log"), kTool)->Event("link", "third run");
    text = Read(Path("t.log"));
    EXPECT_EQ(text.find(" second run\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" third run\n"), std::string::npos) << text;
}

// The virtual camera's log: a line is out before the call returns, as the camera answers next.
TEST_F(LineTraceTest, WrittenAtOnceALineIsInTheFileWhenTheCallReturns) {
    const int fd = open(Path("at_once.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // With write_at_once, Bytes writes its line before it returns, with no Flush. The test closes
    // fd only after reset has ended the trace.
    auto trace = LineTrace::ToDescriptor(fd, {.write_at_once = true});
    const std::uint8_t enq = 0x05;
    trace->Bytes(kTo, &enq, 1);
    const std::string text = Read(Path("at_once.log"));
    EXPECT_EQ(text.substr(text.size() - 24), "  to camera    05 | ENQ\n") << text;
    trace.reset();
    close(fd);
}

// Each file of the trace can be read alone: however many times it moved, both begin with the
// header, and the newer says when, in wall-clock time and in the trace's own, it took over.
TEST_F(LineTraceTest, PastHalfItsBoundTheOlderLinesMoveToDotOne) {
    LineTrace::Options options = kTool;
    // With a 4096-byte bound, the older lines move to t.log.1 once the file passes half of it, so
    // each of the two files must stay at or under 2048 bytes.
    options.size_limit = 4096;
    auto trace = LineTrace::OpenFile(Path("t.log"), options);
    ASSERT_TRUE(trace);
    for (int i = 0; i < 200; ++i) {
        trace->Event("link", "event " + std::to_string(i));
        trace->Flush();
    }
    trace.reset();
    const std::string newer = Read(Path("t.log"));
    const std::string older = Read(Path("t.log.1"));
    EXPECT_LE(newer.size(), 2048u);
    EXPECT_LE(older.size(), 2048u);
    // A file begun by a move starts with the header and then says when it took over, in UTC and in
    // trace milliseconds, and where the lines before it are. Group 1 must still match the plain
    // header.
    const std::regex continued(
        R"((# tool 1\.0 line trace of .*; times in ms since then); this file from )"
        R"(20[0-9-]{8}T[0-9:]{8}\.[0-9]{3}Z \([0-9]+\.[0-9]{3} ms\) on; the lines before are in )" +
        Path("t.log.1"));
    for (const std::string* file : {&newer, &older}) {
        std::smatch m;
        const std::string first = FirstLine(*file);
        ASSERT_TRUE(std::regex_match(first, m, continued)) << first;
        EXPECT_TRUE(std::regex_match(m[1].str(), kHeader)) << first;
    }
    EXPECT_NE(newer.find(" event 199\n"), std::string::npos);
    // Not a line lost at the seam.
    const std::size_t last_older = older.rfind(" event ");
    // The number after the last " event " in t.log.1, seven characters on from where that text
    // starts, must be followed by the next number in t.log.
    const int n = std::stoi(older.substr(last_older + 7));
    EXPECT_NE(newer.find(" event " + std::to_string(n + 1) + "\n"), std::string::npos);
}

TEST_F(LineTraceTest, AWriterThatCannotKeepUpDropsEventsAndSaysHowMany) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // queue_limit caps the lines waiting for the writer. Once the writer is stuck writing to a
    // pipe nobody reads, further lines are dropped and counted in Dropped.
    auto trace = LineTrace::ToDescriptor(pipe_fds[1], {.queue_limit = 16});
    // More than the pipe holds: the writer waits in its write, nobody reading.
    const Bytes big(100000, 0x41);
    trace->Bytes(kFrom, big.data(), big.size());
    const std::uint8_t ack = 0x06;
    for (int i = 0; i < 100; ++i)
        trace->Bytes(kTo, &ack, 1);  // returns at once however full the queue
    EXPECT_GT(trace->Dropped(), 0u);

    std::string text;
    // The pipe is drained only after Dropped has been read. reset then lets the writer finish,
    // including the line that says events were left out, and closing the write end gives the
    // reader end of file.
    std::thread reader([&] {
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
            if (n <= 0)
                return;
            text.append(buffer, static_cast<std::size_t>(n));
        }
    });
    trace.reset();
    close(pipe_fds[1]);
    reader.join();
    close(pipe_fds[0]);
    EXPECT_NE(text.find(" events left out: the trace could not keep up with the line\n"),
              std::string::npos);
}

// Nothing the trace's file does holds up or ends the program: what cannot be opened at once is
// refused in one line, and the trace of the program that holds the file is left alone.
TEST_F(LineTraceTest, AFileThatCannotBeOpenedAtOnceGivesNoTrace) {
    // The FIFO has no reader, so opening it to write could block; OpenFile must refuse it at once.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    // first keeps held.log open, so a second OpenFile on the same path is refused and first's line
    // stays in the file.
    auto first = LineTrace::OpenFile(Path("held.log"), kTool);
    ASSERT_TRUE(first);
    first->Event("link", "the first program's line");
    first->Flush();

    testing::internal::CaptureStderr();
    // Each refusal is one line on stderr: the path, its cause, and that the program goes on
    // without a trace.
    EXPECT_FALSE(LineTrace::OpenFile(dir_, {}));
    EXPECT_FALSE(LineTrace::OpenFile(Path("missing/t.log"), {}));
    EXPECT_FALSE(LineTrace::OpenFile(Path("fifo"), {}));
    EXPECT_FALSE(LineTrace::OpenFile(Path("held.log"), {}));
    const std::string said = testing::internal::GetCapturedStderr();
    for (const std::string& line : std::vector<std::string>{
             ": cannot write the line trace to " + dir_ + ": Is a directory; going on without it\n",
             "missing/t.log: No such file or directory; going on without it\n",
             "fifo: a FIFO nobody reads; going on without it\n",
             "held.log: another program writes its line trace there; going on without it\n",
         }) {
        EXPECT_NE(said.find(line), std::string::npos) << line << said;
    }
    EXPECT_NE(Read(Path("held.log")).find(" the first program's line\n"), std::string::npos);
}

// A write that fails ends the trace with one line on the terminal; the program runs on.
TEST_F(LineTraceTest, AWriteThatFailsStopsTheTraceWithOneLine) {
    // The programs ignore SIGPIPE; so does this test while the reader of its FIFO is gone.
    struct sigaction ignore {
    }, before{};
    // With SIGPIPE ignored, a write to the FIFO after its reader has closed fails with EPIPE and
    // does not end the test; the old action is restored afterwards.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    // The non-blocking reader lets OpenFile find the FIFO read; closing it once both traces are
    // open makes their later writes fail.
    const int reader = open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    testing::internal::CaptureStderr();
    // /dev/full opens for writing, but every write to it fails with no space left.
    auto full = LineTrace::OpenFile("/dev/full", kTool);
    auto piped = LineTrace::OpenFile(Path("fifo"), kTool);
    ASSERT_TRUE(full);
    ASSERT_TRUE(piped);
    close(reader);
    // Three events go to each trace, yet stderr must hold exactly one line per trace: after a
    // failed write, a trace says so once and writes nothing more.
    for (int i = 0; i < 3; ++i) {
        for (LineTrace* trace : {full.get(), piped.get()}) {
            trace->Event("link", "event " + std::to_string(i));
            trace->Flush();
        }
    }
    full.reset();
    piped.reset();
    const std::string said = testing::internal::GetCapturedStderr();
    sigaction(SIGPIPE, &before, nullptr);
    // Each message begins with the glibc short name of the running program.
    EXPECT_EQ(said, std::string(program_invocation_short_name) +
                        ": line trace /dev/full: No space left on device; the trace stops here\n" +
                        program_invocation_short_name + ": line trace " + Path("fifo") +
                        ": Broken pipe; the trace stops here\n");
}

}  // namespace
