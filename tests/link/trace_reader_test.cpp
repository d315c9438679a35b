// The line trace read back: lines of real traces (camadjust-cli --trace and camsim --verbose
// against camsim with its faults) become the records they were written from; anything else is
// refused with its line number, and a file cut short is said as such.
#include "link/trace_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using camlink::ParseTraceLine;
using camlink::ReadTrace;
using camlink::TraceRecord;
using camlink::TraceRecordKind;
using Kind = TraceRecordKind;
using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;

// Checks the reader that turns text trace lines back into records. ParseTraceLine takes one line
// and a line number to stamp on it. It fills a TraceRecord with the kind, time in ms, word, frame
// bytes and explanation, plus program, version, port, start and continuation for a header. It
// returns an empty string on success or an error message. ReadTrace runs it over a stream in order
// and keeps the records before the first unreadable line, whose number prefixes the error. It
// marks a last line without its line end as truncated, and ReadTraceFile adds the failure to open
// a file.
struct LineCase {
    const char* line;
    Kind kind;
    double ms;
    const char* word;
    Bytes bytes;
    const char* text;
};

// Each case follows the writer's layout: the time right-aligned, two spaces and a padded word. The
// two directions then add hexadecimal bytes, " | " and the explanation, while other words carry
// only free text.
TEST(TraceReader, EveryKindOfLineAsTheProgramsWriteIt) {
    // An unknown word becomes kOtherEvent rather than an error. An explanation keeps its quotes,
    // backslash escapes and "|" exactly as written. A line made of a program name, ": " and text
    // becomes kProgram with time 0.
    const LineCase cases[] = {
        {"      7.321  port         COM1 (/dev/pts/0) opened",
         Kind::kPort,
         7.321,
         "port",
         {},
         "COM1 (/dev/pts/0) opened"},
        {"      7.339  to camera    05 | ENQ", Kind::kToCamera, 7.339, "to camera", {0x05}, "ENQ"},
        {"      7.577  from camera  43 41 4D 53 49 4D 2D 30 31 | identification text "
         "\"CAMSIM-01\"",
         Kind::kFromCamera,
         7.577,
         "from camera",
         {0x43, 0x41, 0x4D, 0x53, 0x49, 0x4D, 0x2D, 0x30, 0x31},
         "identification text \"CAMSIM-01\""},
        {"      7.607  copy         Camera->PC of the MPU EEPROM into m4.dat: started",
         Kind::kCopy,
         7.607,
         "copy",
         {},
         "Camera->PC of the MPU EEPROM into m4.dat: started"},
        {"      7.616  to camera    02 31 40 00 00 00 00 00 00 00 00 00 00 00 00 00 03 B5 D5 | "
         "command 31 40: read MPU EEPROM 0000, CRC good",
         Kind::kToCamera,
         7.616,
         "to camera",
         {0x02, 0x31, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0xB5, 0xD5},
         "command 31 40: read MPU EEPROM 0000, CRC good"},
        // A NAK for a reply whose CRC came wrong (--corrupt-crc), the camera's broken frame
        // (--bad-etx), and one cut short (--truncate), which a resend follows.
        {"    113.376  to camera    15 | NAK",
         Kind::kToCamera,
         113.376,
         "to camera",
         {0x15},
         "NAK"},
        {"      7.668  from camera  02 A0 40 00 00 40 00 00 00 00 00 00 00 00 00 00 55 | frame "
         "broken: 55 where ETX is due",
         Kind::kFromCamera,
         7.668,
         "from camera",
         {0x02, 0xA0, 0x40, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x55},
         "frame broken: 55 where ETX is due"},
        {"  10517.495  from camera  02 E0 40 00 00 00 00 00 00 | frame cut short (9 bytes of 19)",
         Kind::kFromCamera,
         10517.495,
         "from camera",
         {0x02, 0xE0, 0x40, 0, 0, 0, 0, 0, 0},
         "frame cut short (9 bytes of 19)"},
        {"  10517.507  link         no reply within 10 s (nothing): the command goes out once "
         "more",
         Kind::kLink,
         10517.507,
         "link",
         {},
         "no reply within 10 s (nothing): the command goes out "
         "once more"},
        // A refusal: the reply's status and the copy's end.
        {"    105.703  from camera  02 E0 40 00 10 00 00 00 00 00 00 00 00 00 00 00 03 29 77 | "
         "reply to read MPU EEPROM 0010: refused E0, CRC good",
         Kind::kFromCamera,
         105.703,
         "from camera",
         {0x02, 0xE0, 0x40, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x29, 0x77},
         "reply to read MPU EEPROM 0010: refused E0, CRC good"},
        {"    105.729  copy         Camera->PC of the MPU EEPROM into m3.dat: file not written: "
         "the camera refused the command 31400010 (status E0)",
         Kind::kCopy,
         105.729,
         "copy",
         {},
         "Camera->PC of the MPU EEPROM into m3.dat: file not written: the camera refused the "
         "command 31400010 (status E0)"},
        {"     12.000  trace        3 events left out: the trace could not keep up with the line",
         Kind::kTrace,
         12,
         "trace",
         {},
         "3 events left out: the trace could not keep up with the line"},
        // An event word the reader does not know yet, with nothing after it; an escaped byte
        // and a "|" in the explanation; camsim's own line among its --verbose lines.
        {"      1.500  jig", Kind::kOtherEvent, 1.5, "jig", {}, ""},
        {"      2.000  from camera  7C 86 | bytes outside any frame \"|\\x86\"",
         Kind::kFromCamera,
         2,
         "from camera",
         {0x7C, 0x86},
         "bytes outside any frame \"|\\x86\""},
        {"camsim: stopped", Kind::kProgram, 0, "camsim", {}, "stopped"},
    };
    // Every line is parsed with the number 7, so the record's line field must echo the number
    // passed in rather than count anything itself.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        TraceRecord r;
        // An empty string means success. ASSERT returns from the whole test on failure, so fields
        // of a record that was never filled are not compared and the remaining cases are skipped.
        ASSERT_EQ(ParseTraceLine(c.line, 7, r), "");
        EXPECT_EQ(r.line, 7u);
        EXPECT_EQ(r.kind, c.kind);
        // DOUBLE_EQ allows for rounding of decimal times such as 7.321 or 10517.495, which have no
        // exact binary form.
        EXPECT_DOUBLE_EQ(r.ms, c.ms);
        EXPECT_EQ(r.word, c.word);
        // Kinds other than the two directions leave bytes empty, as every case with {} shows.
        EXPECT_EQ(r.bytes, c.bytes);
        EXPECT_EQ(r.text, c.text);
    }
}

// The expected fields are each the text between fixed phrases: program and version before "line
// trace", the port after "of" up to ", begun", and the start up to "; times".
TEST(TraceReader, HeadersOfARunOfAFileContinuedAndOfAnEarlierVersion) {
    TraceRecord r;
    ASSERT_EQ(ParseTraceLine("# camadjust-cli 0.2 line trace of COM1 (/dev/pts/3), begun "
                             "2026-12-13T06:05:29.120Z; times in ms since then",
                             1, r),
              "");
    EXPECT_EQ(r.kind, Kind::kHeader);
    EXPECT_EQ(r.header.program, "camadjust-cli");
    EXPECT_EQ(r.header.version, "0.2");
    EXPECT_EQ(r.header.port, "COM1 (/dev/pts/3)");
    EXPECT_EQ(r.header.start, "2026-12-13T06:05:29.120Z");
    EXPECT_FALSE(r.header.continued);

    // A continuing file adds a clause with its own start, its offset in ms in parentheses and the
    // previous file's name. The offset becomes continued_ms and the name after "are in " becomes
    // previous_file.
    ASSERT_EQ(ParseTraceLine("# camadjust-adjust 0.2 line trace of COM1 (/dev/ttyUSB0), begun "
                             "2026-12-13T06:05:29.120Z; times in ms since then; this file from "
                             "2026-12-13T07:10:02.512Z (3873392.104 ms) on; the lines before are "
                             "in /home/svc/line.log.1",
                             1, r),
              "");
    EXPECT_EQ(r.header.program, "camadjust-adjust");
    EXPECT_EQ(r.header.port, "COM1 (/dev/ttyUSB0)");
    EXPECT_TRUE(r.header.continued);
    EXPECT_DOUBLE_EQ(r.header.continued_ms, 3873392.104);
    EXPECT_EQ(r.header.previous_file, "/home/svc/line.log.1");

    // Neither version nor port: a trace of an earlier version, and camsim on a device.
    ASSERT_EQ(ParseTraceLine("# camsim line trace, begun 2026-12-13 13:10:06 UTC; times in ms "
                             "since then",
                             1, r),
              "");
    // r still holds the earlier header, so the empty version and port here also prove that a parse
    // clears what it does not set. The start keeps its spaces and zone as written.
    EXPECT_EQ(r.header.program, "camsim");
    EXPECT_EQ(r.header.version, "");
    EXPECT_EQ(r.header.port, "");
    EXPECT_EQ(r.header.start, "2026-12-13 13:10:06 UTC");
}

// Only a distinctive part of each message is matched, so the wording around it can change. The
// cases show where reading stopped: at the time, the header, the word, the bytes or the separator.
TEST(TraceReader, ALineThatIsNoTraceLineIsNamed) {
    // Capitalised words are refused, and each byte must be exactly two hex digits followed by a
    // space or " | ". So "0512" fails at the separator rather than as a byte, and a bare "7" with
    // no fraction is not a time.
    const std::pair<const char*, const char*> cases[] = {
        {"Hello, this is the trace you asked for", "no time in ms at its start"},
        {"# some notes", "not a trace's header"},
        {"# camsim line trace, begun X; times in ms since then; and more", "after its times"},
        {"     7.339", "no direction or event word"},
        {"     7.339  To Camera 05 | ENQ", "no direction or event word"},
        {"     7.339  to camera    05 ENQ", "byte 2 is not two hexadecimal digits"},
        {"     7.339  to camera    05|ENQ", "no \" | \" after the bytes"},
        {"     7.339  to camera    05 4 | ENQ", "byte 2 is not two hexadecimal digits"},
        {"     7.339  to camera    | ENQ", "byte 1 is not two hexadecimal digits"},
        {"     7.339  to camera    0512 | ENQ", "no \" | \" after the bytes"},
        {"7  to camera    05 | ENQ", "no time in ms"},
    };
    for (const auto& [line, error] : cases) {
        SCOPED_TRACE(line);
        TraceRecord r;
        // The second call exists only to print the whole message when the expected part is
        // missing.
        EXPECT_NE(ParseTraceLine(line, 1, r).find(error), std::string::npos)
            << ParseTraceLine(line, 1, r);
    }
}

TEST(TraceReader, AFileInOrderWithItsLineNumbersUpToWhatCannotBeRead) {
    std::istringstream good(
        "# camsim 0.2 line trace of its pseudo-terminal, begun 2026-12-13T06:05:29.120Z; times "
        "in ms since then\r\n"
        "    125.791  to camera    05 | ENQ\r\n"
        "\n"
        "    125.816  from camera  06 | ACK\n"
        "camsim: stopped\n");
    const auto all = ReadTrace(good);
    EXPECT_EQ(all.error, "");
    ASSERT_EQ(all.records.size(), 4u);
    // A port without any parenthesised device is kept as written.
    EXPECT_EQ(all.records[0].header.port, "its pseudo-terminal");
    EXPECT_EQ(all.records[1].line, 2u);
    EXPECT_EQ(all.records[1].text, "ENQ");
    EXPECT_EQ(all.records[2].line, 4u);
    EXPECT_EQ(all.records[3].kind, Kind::kProgram);

    // The s suffix builds a std::string that keeps the NUL byte, where a plain literal would end
    // at it. The NUL and 0x13 sit in an explanation and are accepted, while 0xFF inside the time
    // stops the reading.
    std::istringstream corrupted(
        "    125.791  to camera    05 | ENQ\n"
        "    125.816  from camera  06 | A\x00\x13K\n"
        "    125.8\xFF  from camera  06 | ACK\n"
        "    125.900  to camera    06 | ACK\n"s);
    const auto part = ReadTrace(corrupted);
    // Reading stops at the first bad line, so the valid fourth line is never returned.
    ASSERT_EQ(part.records.size(), 2u);
    EXPECT_EQ(part.error.rfind("line 3: no direction or event word after the time", 0), 0u)
        << part.error;
    // The offending byte appears in the message escaped as \xFF, not raw.
    EXPECT_NE(part.error.find("\\xFF"), std::string::npos) << part.error;
    // A line that ends properly but cannot be parsed does not count as truncation.
    EXPECT_FALSE(part.truncated);

    // Cut in the middle of its bytes, or after them: either way the line is not whole.
    for (const char* cut :
         {"    125.816  from camera  02 A0 4", "    125.816  from camera  06 | AC"}) {
        std::istringstream in(std::string("    125.791  to camera    05 | ENQ\n") + cut);
        const auto contents = ReadTrace(in);
        EXPECT_EQ(contents.records.size(), 1u);
        EXPECT_TRUE(contents.truncated);
        EXPECT_EQ(contents.error,
                  "line 2: cut short: the file ends inside it, without its line end");
    }
}

TEST(TraceReader, AFileThatCannotBeReadSaysSo) {
    // The error is "cannot read", the path, and the system's text for the failure, with no
    // records.
    const auto contents = camlink::ReadTraceFile("/nonexistent/line.log");
    EXPECT_TRUE(contents.records.empty());
    EXPECT_EQ(contents.error, "cannot read /nonexistent/line.log: No such file or directory");
}

}  // namespace
