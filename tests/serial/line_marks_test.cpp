// Stripping the driver's line-error marks from received bytes: what reaches the owner and how
// many line errors are reported. A pseudo-terminal has no line errors, so the marks are
// written here as the line discipline writes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/line_marks.h"

namespace {

using serial::LineMarkDecoder;
using Bytes = std::vector<std::uint8_t>;

struct Stripped {
    Bytes data;
    std::size_t line_errors = 0;
};

// Feeds `reads` one after the other to one decoder, as successive reads of the driver.
Stripped StripReads(std::vector<Bytes> reads) {
    LineMarkDecoder marks;
    Stripped out;
    for (Bytes& r : reads) {
        const LineMarkDecoder::Decoded d = marks.Strip(r.data(), r.size());
        out.data.insert(out.data.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(d.data));
        out.line_errors += d.line_errors;
    }
    return out;
}

TEST(LineMarks, ErroredBytesAreDroppedAndCountedDataPassesUnchanged) {
    struct Case {
        const char* name;
        std::vector<Bytes> reads;
        Bytes data;
        std::size_t line_errors;
    };
    const Case cases[] = {
        {"plain reply with a NUL",
         {{0x06, 0x02, 0xA0, 0x00, 0x03}},
         {0x06, 0x02, 0xA0, 0x00, 0x03},
         0},
        {"data byte 0xFF comes doubled", {{0x03, 0xFF, 0xFF, 0x12}}, {0x03, 0xFF, 0x12}, 0},
        {"framing error inside a frame",
         {{0x02, 0xA0, 0xFF, 0x00, 0x9C, 0x03}},
         {0x02, 0xA0, 0x03},
         1},
        {"break", {{0xFF, 0x00, 0x00, 0x06}}, {0x06}, 1},
        {"errored byte 0xFF", {{0xFF, 0x00, 0xFF, 0xFF, 0xFF}}, {0xFF}, 1},
        {"two errors in a row", {{0xFF, 0x00, 0x41, 0xFF, 0x00, 0x42}}, {}, 2},
        {"mark split after 0xFF", {{0x06, 0xFF}, {0x00, 0x55, 0x02}}, {0x06, 0x02}, 1},
        {"mark split before the byte", {{0xFF, 0x00}, {0x55}}, {}, 1},
        {"doubled 0xFF split", {{0xFF}, {0xFF, 0x03}}, {0xFF, 0x03}, 0},
        {"damaged mark keeps the byte", {{0xFF, 0x41}}, {0x41}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Stripped got = StripReads(c.reads);
        EXPECT_EQ(got.data, c.data);
        EXPECT_EQ(got.line_errors, c.line_errors);
    }
}

TEST(LineMarks, ResetForgetsAMarkOfTheClosedLine) {
    LineMarkDecoder marks;
    Bytes first{0x06, 0xFF};
    marks.Strip(first.data(), first.size());
    marks.Reset();
    Bytes next{0x00, 0x06};
    const LineMarkDecoder::Decoded d = marks.Strip(next.data(), next.size());
    EXPECT_EQ(d.data, 2U);
    EXPECT_EQ(d.line_errors, 0U);
    EXPECT_EQ(next, (Bytes{0x00, 0x06}));
}

}  // namespace
