// The command line's digit walk: what the typed text puts into the payload, and that nothing
// lands beyond its last byte.
#include "link/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Case {
    std::string text;
    Bytes leading;  // the payload's first bytes; the rest must be zero
    bool too_long;
};

TEST(CommandLine, DigitsPairUpAndALoneDigitIsAByte) {
    const std::string thirty(30, 'F');
    const std::vector<Case> cases = {
        {"31 0A 35", {0x31, 0x0A, 0x35}, false},
        {"5 6", {0x05, 0x06}, false},
        {"310a35", {0x31, 0x0A, 0x35}, false},
        {"abc", {0xAB, 0x0C}, false},
        {"a,b;c", {0x0A, 0x0B, 0x0C}, false},
        {"5   6", {0x05, 0x06}, false},  // blanks after the first are skipped
        {"  21 32 03  ", {0x21, 0x32, 0x03}, false},
        {"xyz", {}, false},
        {"", {}, false},
        {"\xEF\xBD\xB1"
         "5 6",
         {0x05, 0x06},
         false},  // a katakana letter is skipped
        {"5\xEF\xBD\xB1"
         "6",
         {0x05, 0x06},
         false},  // and ends a lone digit like a blank
        {thirty, Bytes(15, 0xFF), false},
        {thirty + "1", Bytes(15, 0xFF), true},
        {"1 2 3 4 5 6 7 8 9 A B C D E F",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         false},
        {"1 2 3 4 5 6 7 8 9 A B C D E F 0",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         true},
        {thirty + " ", Bytes(15, 0xFF), false},  // a trailing blank is not a digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const camlink::TypedCommand typed = camlink::ReadCommandLine(c.text);
        Bytes expected = c.leading;
        expected.resize(15, 0);
        EXPECT_EQ(Bytes(typed.payload.begin(), typed.payload.end()), expected);
        EXPECT_EQ(typed.too_long, c.too_long);
    }
}

}  // namespace
