/*
 * Checks the hex helpers: bytes and words are formatted with upper-case digits, and single digits,
 * pairs and words are parsed, with any non-digit giving -1. PrintableText writes every byte
 * outside printable ASCII, and the backslash itself, as a \xNN escape.
 */
#include "link/hex.h"

#include <gtest/gtest.h>

namespace {

TEST(Hex, ByteToHex) {
    EXPECT_EQ(camlink::ByteToHex(10), "0A");
    EXPECT_EQ(camlink::ByteToHex(241), "F1");
    EXPECT_EQ(camlink::ByteToHex(0), "00");
    // ByteToHexChars writes exactly two characters and no terminator, so buf's own terminator at
    // index 3 still ends the string.
    char buf[4] = "xyz";
    camlink::ByteToHexChars(0xAB, buf + 1);
    EXPECT_STREQ(buf, "xAB");
}

TEST(Hex, HexDigitValue) {
    EXPECT_EQ(camlink::HexDigitValue('0'), 0);
    EXPECT_EQ(camlink::HexDigitValue('9'), 9);
    EXPECT_EQ(camlink::HexDigitValue('A'), 10);
    EXPECT_EQ(camlink::HexDigitValue('f'), 15);
    // The characters next to each digit range give -1: '/' and ':' around the digits, '@' and '`'
    // before 'A' and 'a', and 'G' and 'g' after F.
    for (char c : {'G', 'g', ' ', '/', ':', '@', '`', '\0'})
        EXPECT_EQ(camlink::HexDigitValue(c), -1);
}

TEST(Hex, HexToWord) {
    struct Case {
        const char* text;
        int value;
    };
    // Only the last four digits count, so "12345" gives 0x2345. The empty string gives 0, and any
    // non-digit, a leading blank included, gives -1.
    for (const Case& c :
         {Case{"1a2b", 0x1A2B}, Case{"", 0}, Case{"12G4", -1}, Case{"12345", 0x2345},
          Case{"FFFF", 0xFFFF}, Case{"0", 0}, Case{" 1", -1}}) {
        EXPECT_EQ(camlink::HexToWord(c.text), c.value) << c.text;
    }
}

TEST(Hex, HexPairToByteAndWordToHex) {
    EXPECT_EQ(camlink::HexPairToByte("fF"), 255);
    EXPECT_EQ(camlink::HexPairToByte("0x"), -1);
    EXPECT_EQ(camlink::HexPairToByte("x0"), -1);
    EXPECT_EQ(camlink::HexPairToByte("7e"), 0x7E);
    EXPECT_EQ(camlink::WordToHex(0x00FF), "00FF");
    EXPECT_EQ(camlink::WordToHex(0x1A2B), "1A2B");
    const std::uint8_t bytes[] = {0x21, 0x10, 0x05};
    EXPECT_EQ(camlink::BytesToHex(bytes, 3), "211005");
}

// Text from the camera reaches the technician's terminal: nothing in it may act on the terminal.
TEST(Hex, PrintableTextShowsEveryOtherByteInHex) {
    EXPECT_EQ(camlink::PrintableText("CAMSIM-01 ~"), "CAMSIM-01 ~");
    // The explicit length 8 keeps the final NUL, which then shows as \x00.
    EXPECT_EQ(camlink::PrintableText(std::string("A\x1B[2J\x7F\xC0\x00", 8)),
              "A\\x1B[2J\\x7F\\xC0\\x00");
    EXPECT_EQ(camlink::PrintableText("a\\x41"), "a\\x5Cx41");  // no text reads as an escape
}

}  // namespace
