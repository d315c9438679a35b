// The .dat writer, line reader and image loader on bytes.
#include "datfile/dat_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace datfile {
namespace {

// Builds a DatInput over bytes in memory, marked open as if a file had been read, so the reader
// runs without any file.
DatInput Input(const std::string& bytes) {
    DatInput in;
    in.bytes = bytes;
    in.open = true;
    return in;
}

// A line is 21, then the device in 2 digits, the address in 4 and the word in 4, then 18 zeros.
// That makes 30 digits plus CR LF, 32 bytes in all.
TEST(DatWriter, LineIsThirtyUpperCaseDigitsAndCrLf) {
    EXPECT_EQ(DatLine(0x0C, 0x0012, 0xABCD), "210C0012ABCD000000000000000000\r\n");
    EXPECT_EQ(DatLine(0x40, 0x007F, 0x00FE), "2140007F00FE000000000000000000\r\n");

    std::vector<std::uint16_t> words(256);
    for (std::size_t a = 0; a < words.size(); ++a)
        words[a] = static_cast<std::uint16_t>(0x1000 + a);
    // 256 words of 32 bytes each give 8192 bytes. The last line starts at 255 * 32, with address
    // 00FF and word 1000 + FF.
    const std::string text = DatText(0x0C, words);
    ASSERT_EQ(text.size(), 8192u);
    EXPECT_EQ(text.substr(0, 12), "210C00001000");
    EXPECT_EQ(text.substr(255 * 32, 32), "210C00FF10FF000000000000000000\r\n");
}

struct LineCase {
    const char* what;
    std::string bytes;
    std::vector<int> results;        // DatReadLine's answer, call after call
    std::vector<std::string> lines;  // DatLine after each call
    Payload payload;                 // after the last call, from a payload of all 77
    std::size_t bytes_read;          // DatBytesRead after the last call
};

// A payload of 15 bytes, all 77, so any byte a call leaves untouched shows as 77.
const Payload k77 = {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
                     0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77};

// Overlays head on k77 from index 0; bytes past head keep 77.
Payload With77(std::vector<std::uint8_t> head) {
    Payload p = k77;
    for (std::size_t i = 0; i < head.size(); ++i)
        p[i] = head[i];
    return p;
}

TEST(DatReadLine, ReadsLinesAsTheCopyToTheCameraSendsThem) {
    // Each pair of digits fills one payload byte, so 30 digits give 15. The line kept includes its
    // CR but not its LF. In the cut case, "2110AB" without LF reads as "2110A", so the lone A with
    // a zero low nibble gives A0 and the rest stays 77. An empty line leaves the payload
    // untouched, and bytes_read counts what the calls used, LF included.
    const std::vector<LineCase> cases = {
        {"upper case line",
         "210C0012ABCD000000000000000000\r\n",
         {1},
         {"210C0012ABCD000000000000000000\r"},
         With77({0x21, 0x0C, 0x00, 0x12, 0xAB, 0xCD, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         32},
        {"lower case equals upper case",
         "210c0012abcd000000000000000000\r\n",
         {1},
         {},
         With77({0x21, 0x0C, 0x00, 0x12, 0xAB, 0xCD, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         32},
        {"CR-only line keeps the payload", "\r\n", {1}, {"\r"}, k77, 2},
        {"empty line reads as no line", "\n210C\r\n", {0}, {""}, k77, 1},
        {"blanks stop the digits", "21 0C 00\r\n", {1}, {}, With77({0x21}), 10},
        {"odd digit count gives a zero low nibble",
         "210C0\r\n",
         {1},
         {},
         With77({0x21, 0x0C, 0x00}),
         7},
        {"digits past the thirtieth are ignored",
         "210C0012ABCD00000000000000000011223344\n",
         {1},
         {},
         With77({0x21, 0x0C, 0x00, 0x12, 0xAB, 0xCD, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         39},
        {"a last line without LF loses its last character",
         "2110AB",
         {1},
         {"2110A"},
         With77({0x21, 0x10, 0xA0}),
         6},
        {"a single 0x1A after the last line yields no line",
         "2110\r\n\x1A",
         {1, 0},
         {"2110\r", ""},
         With77({0x21, 0x10}),
         7},
        {"empty input", "", {0}, {""}, k77, 0},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        DatInput in = Input(c.bytes);
        Payload payload = k77;
        // Starts as "old" so that a call which yields no line can be seen to clear it.
        std::string line = "old";
        for (std::size_t i = 0; i < c.results.size(); ++i) {
            EXPECT_EQ(DatReadLine(in, line, payload), c.results[i]) << "call " << i;
            // A case may list fewer lines than calls; an empty list leaves the line unchecked.
            if (i < c.lines.size()) {
                EXPECT_EQ(line, c.lines[i]) << "call " << i;
            }
        }
        EXPECT_EQ(payload, c.payload);
        if (in.open) {
            EXPECT_EQ(in.DatBytesRead, c.bytes_read);
        }
    }
}

TEST(DatReadLine, ClosesTheInputAtItsEndOnly) {
    DatInput in = Input("2110\n\n");
    Payload payload{};
    std::string line;
    EXPECT_EQ(DatReadLine(in, line, payload), 1);
    // A 0 answer comes both for an empty line and at the end; only in.open tells the two apart.
    EXPECT_EQ(DatReadLine(in, line, payload), 0);  // the empty line: still open
    EXPECT_TRUE(in.open);
    EXPECT_EQ(DatReadLine(in, line, payload), 0);  // the end
    EXPECT_FALSE(in.open);
}

// Where a line-by-line copy stops at an empty line: which line that is, and whether lines
// that would be sent follow it.
TEST(DatReadLine, AnEmptyLineSaysWhereItIsAndWhetherLinesFollow) {
    struct Case {
        std::string bytes;
        std::size_t line_number;
        bool lines_follow;
    };
    const Case cases[] = {
        {"\n2110\r\n", 1, true},
        {"2110\r\n\n2111\r\n", 2, true},
        {"2110\r\n2111\r\n\n\n\n2112\r\n", 3, true},
        {"2110\r\n\n\r\n", 2, true},      // a CR-only line would be sent again
        {"2110\r\n\n", 2, false},         // the file's last line
        {"2110\r\n\n\n\n", 2, false},     // only empty lines after it
        {"2110\r\n\n\x1A", 2, false},     // a last byte is never taken
        {"2110\r\n\n\x1A\x1A", 2, true},  // but a line of one 0x1A before it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        DatInput in = Input(c.bytes);
        Payload payload{};
        std::string line;
        // Reads until the first answer that is not 1. in.open still being true shows the loop
        // stopped at an empty line, not at the end.
        while (DatReadLine(in, line, payload) == 1) {
        }
        ASSERT_TRUE(in.open);
        // LineNumber counts from 1 and includes the empty line itself, so in "2110\r\n\n2111\r\n"
        // it is 2.
        EXPECT_EQ(LineNumber(in), c.line_number);
        EXPECT_EQ(LinesFollow(in), c.lines_follow);
    }
}

struct ImageCase {
    const char* what;
    std::string bytes;
    std::vector<std::pair<std::size_t, std::uint8_t>> changed;  // all other bytes stay 55
};

// A word at address a goes to image[2a] as its low byte and image[2a+1] as its high byte, so ABCD
// at 0012 puts CD at 0x24 and AB at 0x25. The data digits are two pairs, high byte first, and a
// pair that is not hex stores FF, so zz12 sets 12 at 2 and FF at 3. 01FF is the last address
// taken, reaching byte 1023.
TEST(DatLoadImage, PutsEachWordLowByteFirst) {
    const std::vector<ImageCase> cases = {
        {"ABCD at 0012", DatLine(0x0C, 0x0012, 0xABCD), {{0x24, 0xCD}, {0x25, 0xAB}}},
        {"device 40 loads like 0C", DatLine(0x40, 0x0001, 0x1234), {{2, 0x34}, {3, 0x12}}},
        {"lower case", "210c0001abcd\n", {{2, 0xCD}, {3, 0xAB}}},
        {"a bad data pair stores FF",
         "210C0001zz12\n210C0002AB??\n",
         {{2, 0x12}, {3, 0xFF}, {4, 0xFF}, {5, 0xAB}}},
        {"lines not beginning 21 are skipped", "310C0001ABCD\n0000000000000000\n", {}},
        {"0x1A at a line start ends loading",
         "210C0000AAAA\n\x1A"
         "210C0001BBBB\n",
         {{0, 0xAA}, {1, 0xAA}}},
        {"0x1A inside a line does not",
         "210C0000AA\x1A"
         "A\n210C0001BBBB\n",
         {{0, 0xFF}, {1, 0xAA}, {2, 0xBB}, {3, 0xBB}}},
        {"short lines are skipped", "210C0001ABC\n210C\n", {}},
        {"non-hex address is skipped", "210C00G1ABCD\n", {}},
        {"address past the image is skipped", "210C0200ABCD\n210CFFFFABCD\n", {}},
        {"last address of the image", "210C01FFABCD", {}},  // no LF: loses its last digit
        {"last address with LF", "210C01FFABCD\n", {{1022, 0xCD}, {1023, 0xAB}}},
        {"CR LF lines and a trailing 0x1A", "210C0003ABCD\r\n\x1A", {{6, 0xCD}, {7, 0xAB}}},
        {"empty file", "", {}},
        {"blank lines and an end mark",
         "\r\n\n\x1A"
         "210C0000ABCD\r\n",
         {}},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        DatInput in = Input(c.bytes);
        Image image;
        // Filled with 55 so every byte the loader sets stands apart.
        image.fill(0x55);
        std::string line;
        // A file that sets no byte of the image is answered with 0.
        EXPECT_EQ(DatLoadImage(in, line, image), c.changed.empty() ? 0 : 1);
        // Loading always runs the input to its end and closes it, whatever it found.
        EXPECT_FALSE(in.open);
        Image expected;
        expected.fill(0x55);
        for (const auto& [at, value] : c.changed)
            expected[at] = value;
        EXPECT_EQ(image, expected);
    }
}

TEST(DatLoadImage, AWrittenDspFileSetsExactlyBytesZeroTo511) {
    std::vector<std::uint16_t> words(256);
    for (std::size_t a = 0; a < words.size(); ++a)
        words[a] = static_cast<std::uint16_t>(a * 0x0101 ^ 0x8001);
    DatInput in = Input(DatText(0x0C, words));
    Image image;
    image.fill(0x55);
    std::string line;
    DatLoadImage(in, line, image);
    for (std::size_t a = 0; a < 256; ++a) {
        ASSERT_EQ(image[2 * a], words[a] & 0xFF) << a;
        ASSERT_EQ(image[2 * a + 1], words[a] >> 8) << a;
    }
    // Bytes from 512 on lie past the 256 words and must keep 55.
    for (std::size_t i = 512; i < image.size(); ++i)
        ASSERT_EQ(image[i], 0x55) << i;
}

}  // namespace
}  // namespace datfile
