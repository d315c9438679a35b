// trace summary over a session written by the trace's own writer: every count from the lines
// that carry it, a trace that moved to FILE.1 summed up as one session, the text and the JSON.
#include "cli/trace_summary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "copies/eeprom_copy.h"
#include "link/frame.h"
#include "link/line_trace.h"
#include "transactions/trace_words.h"

namespace {

using camlink::TraceDirection;
using Bytes = std::vector<std::uint8_t>;

// Builds a frame as the writer sends it. The payload is padded with zeros or cut to 15 bytes, and
// the start byte goes in front. AppendEtxAndCrc then adds its bytes after those 16, so index 16 is
// the first byte it added.
Bytes Frame(Bytes payload, std::uint8_t start = camlink::STX) {
    payload.resize(15, 0);
    payload.insert(payload.begin(), start);
    camlink::AppendEtxAndCrc(payload);
    return payload;
}

class TraceSummaryTest : public ::testing::Test {
  protected:
    // mkdtemp replaces the XXXXXX in the template in place, so dir takes the name only after the
    // call succeeds. Each test gets its own directory, and TearDown removes it with everything the
    // trace wrote there.
    void SetUp() override {
        char dir_template[] = "/tmp/trace-summary-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        dir = dir_template;
        file = dir + "/line.log";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Files are fed to one TraceSummer in the order given, so a session that moved is summed as
    // one only when FILE.1 comes before FILE. A read error fails the test and names the file.
    cli::TraceSummary Summarise(const std::vector<std::string>& files) {
        cli::TraceSummer summer;
        for (const std::string& f : files) {
            const camlink::TraceContents contents = camlink::ReadTraceFile(f);
            EXPECT_EQ(contents.error, "") << f;
            for (const camlink::TraceRecord& r : contents.records)
                summer.Add(r);
        }
        return summer.Summary();
    }

    // A session with something of everything, through the writer as the programs write it;
    // the trace moves to FILE.1 once on the way.
    void WriteSession() {
        // The size limit of 5000 is what makes this session move to FILE.1 part way. The first
        // test asserts that move before it sums anything.
        auto trace = camlink::LineTrace::OpenFile(file, {.words = trans::TraceWords(),
                                                         .size_limit = 5000,
                                                         .program = "camadjust-cli 0.2",
                                                         .port = "COM1 (/dev/ttyUSB0)",
                                                         .write_at_once = true});
        ASSERT_TRUE(trace);
        const auto to = [&](const Bytes& b) {
            trace->Bytes(TraceDirection::kToCamera, b.data(), b.size());
        };
        const auto from = [&](const Bytes& b) {
            trace->Bytes(TraceDirection::kFromCamera, b.data(), b.size());
        };
        const std::string port = "COM1 (/dev/ttyUSB0)";
        const std::string copy = copies::CameraToPcCopy(copies::kDspEeprom);
        trace->PortOpened(port);
        to({camlink::ENQ});
        from({'C', 'A', 'M', '-', '7', camlink::ACK});
        trace->Copy(copy, "/tmp/a b: c.dat", copies::kCopyStarted);
        // A reply damaged on the way, asked for again.
        const Bytes read10 = Frame({0x31, 0x0C, 0x00, 0x10});
        Bytes damaged = Frame({0xA0, 0x0C, 0x00, 0x10, 0x12, 0x34});
        // Flipping every bit of the last byte, one of those AppendEtxAndCrc added, makes the check
        // fail. The summary is expected to count this as the one CRC error.
        damaged.back() ^= 0xFF;
        to(read10);
        from({camlink::ACK});
        from(damaged);
        to({camlink::NAK});
        from(Frame({0xA0, 0x0C, 0x00, 0x10, 0x12, 0x34}));
        to({camlink::ACK});
        // A refusal the camera sends twice (it missed the ACK): one refusal.
        to(Frame({0x31, 0x0C, 0x00, 0x11}));
        from({camlink::ACK});
        from(Frame({0xE0, 0x0C, 0x00, 0x11}));
        to({camlink::ACK});
        from(Frame({0xE0, 0x0C, 0x00, 0x11}));
        to({camlink::ACK});
        trace->Copy(copy, "/tmp/a b: c.dat",
                    copies::FileNotWritten("the camera refused read DSP EEPROM 0011 (status E0)"));
        // A write unanswered, sent once more: one command, one resend.
        const Bytes write = Frame({0x21, 0x0C, 0x00, 0x11, 0x12, 0x34});
        to(write);
        trace->Resend("nothing came, not even the ACK");
        to(write);
        from({camlink::ACK});
        from(Frame({0xA0, 0x0C, 0x00, 0x11}));
        to({camlink::ACK});
        // The camera took a frame of the tool's as damaged.
        to(Frame({0x31, 0x0C, 0x00, 0x12}));
        from({camlink::NAK});
        // A broken reply, one cut short by a resend.
        Bytes broken = Frame({0xA0, 0x0C, 0x00, 0x12});
        // Overwriting index 16 and sending only the first 17 bytes gives a frame whose end is
        // wrong. This is counted as the one broken frame.
        broken[16] = 0x55;
        from({camlink::ACK});
        from(Bytes(broken.begin(), broken.begin() + 17));
        const Bytes reply12 = Frame({0xA0, 0x0C, 0x00, 0x12, 0xAB, 0xCD});
        // Only the first 7 bytes of the good reply arrive before the Resend, and that is the cut
        // frame. The full reply follows after the second send.
        from(Bytes(reply12.begin(), reply12.begin() + 7));
        trace->Resend("1 broken frames and no good reply");
        to(Frame({0x31, 0x0C, 0x00, 0x12}));
        from({camlink::ACK});
        from(reply12);
        to({camlink::ACK});
        // A block with its copy never ended, the line's errors and the give-up.
        const Bytes image(256, 0x5A);
        // The block copy gets no closing Copy call, so its outcome stays empty and the text says
        // it has no end in the trace.
        trace->Copy(copies::BlockCopyTo(copies::kDspEeprom), "image.dat", copies::kCopyStarted);
        to(camlink::BlockFrame(0x01, 0x71, image.data(), image.size()));
        trace->LineError(port);
        trace->HangUp(port);
        trace->GiveUp(port + " hung up (the adapter was unplugged or the line closed)");
        trace->PortClosed(port);
    }

    std::string dir;
    std::string file;
};

TEST_F(TraceSummaryTest, CountsEverythingOfASessionThatMovedToFileOne) {
    WriteSession();
    ASSERT_TRUE(std::filesystem::exists(file + ".1")) << "the session should have moved once";
    const cli::TraceSummary s = Summarise({file + ".1", file});

    EXPECT_EQ(s.programs, std::vector<std::string>{"camadjust-cli 0.2"});
    EXPECT_EQ(s.runs, 1);
    EXPECT_EQ(s.earlier_file, "");
    // begun is expected to be 24 characters long and to compare no later than ended as strings.
    EXPECT_EQ(s.begun.size(), 24u) << s.begun;
    EXPECT_LE(s.begun, s.ended);
    EXPECT_EQ(s.ports, std::vector<std::string>{"COM1 (/dev/ttyUSB0)"});
    EXPECT_EQ(s.cameras, std::vector<std::string>{"CAM-7"});
    // The three reads are of addresses 0010, 0011 and 0012. The NAK from the tool asks for the
    // reply again without a new command, and the second send of 0012 after a Resend does not count
    // again.
    const std::vector<std::pair<std::string, int>> commands = {
        {"read DSP EEPROM", 3}, {"write DSP EEPROM", 1}, {"block into the DSP EEPROM", 1}};
    EXPECT_EQ(s.commands, commands);
    EXPECT_EQ(s.enquiries, 1);
    ASSERT_EQ(s.refusals.size(), 1u);
    EXPECT_EQ(s.refusals[0].command, "read DSP EEPROM 0011");
    EXPECT_EQ(s.refusals[0].status, 0xE0);
    EXPECT_EQ(s.refusals[0].count, 1);
    EXPECT_EQ(s.naks_sent, 1);
    EXPECT_EQ(s.naks_received, 1);
    // One resend is for the write and one for the read of 0012.
    EXPECT_EQ(s.resends, 2);
    EXPECT_EQ(s.crc_errors, 1);
    EXPECT_EQ(s.broken_frames, 1);
    EXPECT_EQ(s.cut_frames, 1);
    EXPECT_EQ(s.line_errors, 1);
    EXPECT_EQ(s.hang_ups, 1);
    ASSERT_EQ(s.give_ups.size(), 1u);
    EXPECT_EQ(s.give_ups[0],
              "COM1 (/dev/ttyUSB0) hung up (the adapter was unplugged or the line closed)");
    ASSERT_EQ(s.copies.size(), 2u);
    EXPECT_EQ(s.copies[0].file, "/tmp/a b: c.dat");
    EXPECT_EQ(s.copies[0].outcome,
              "file not written: the camera refused read DSP EEPROM 0011 (status E0)");
    EXPECT_EQ(s.copies[1].what, copies::BlockCopyTo(copies::kDspEeprom));
    EXPECT_EQ(s.copies[1].file, "image.dat");
    EXPECT_EQ(s.copies[1].outcome, "");

    const std::string text = cli::TraceSummaryText(s);
    // The 5 commands in the text are the sum 3 + 1 + 1 of the counts above. Each line is searched
    // for on its own, so their order in the text is not checked.
    for (const char* line :
         {"port: COM1 (/dev/ttyUSB0)\n", "camera: \"CAM-7\"\n",
          "commands: 5 (read DSP EEPROM 3, write DSP EEPROM 1, block into the DSP EEPROM 1); "
          "ENQ 1\n",
          "refused: read DSP EEPROM 0011, status E0\n",
          "NAKs: 1 from the tool, 1 from the camera\n", "resends: 2\n",
          "copy: PC->Camera into the DSP EEPROM, one block, from image.dat: no end "
          "in the trace\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }

    // The later file alone says where the lines before it are.
    const cli::TraceSummary later = Summarise({file});
    // Read alone, the later file counts no run, and the summary names FILE.1 as where the earlier
    // lines are.
    EXPECT_EQ(later.runs, 0);
    EXPECT_EQ(later.earlier_file, file + ".1");
    EXPECT_NE(cli::TraceSummaryText(later).find("earlier lines: in " + file + ".1, not read\n"),
              std::string::npos);
}

TEST_F(TraceSummaryTest, JsonIsOneObjectThatParses) {
    WriteSession();
    const std::string json =
        cli::TraceSummaryJson(Summarise({file + ".1", file}), {file + ".1", file});
    ASSERT_EQ(json.back(), '\n');
    // The only newline is the last character, so the whole summary is one line of JSON.
    EXPECT_EQ(json.find('\n'), json.size() - 1);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
    const QJsonObject o = doc.object();
    // files lists the two paths handed to TraceSummaryJson alongside the summary.
    EXPECT_EQ(o["files"].toArray().size(), 2);
    EXPECT_EQ(o["runs"].toInt(), 1);
    EXPECT_EQ(o["cameras"].toArray()[0].toString(), "CAM-7");
    EXPECT_EQ(o["commands"].toObject()["read DSP EEPROM"].toInt(), 3);
    // The status is written as hex text, E0, not as a number.
    EXPECT_EQ(o["refusals"].toArray()[0].toObject()["status"].toString(), "E0");
    EXPECT_EQ(o["resends"].toInt(), 2);
    EXPECT_EQ(o["crc_errors"].toInt(), 1);
    EXPECT_EQ(o["copies"].toArray()[0].toObject()["file"].toString(), "/tmp/a b: c.dat");
}

}  // namespace
