/*
 * Converts between bytes or 16-bit words and upper-case hex text, and escapes text for a terminal.
 * ByteToHexChars writes every digit the other writers produce, and HexDigitValue reads every digit
 * the parsers accept.
 */
#include "link/hex.h"

namespace camlink {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}

void ByteToHexChars(std::uint8_t b, char* dst) {
    dst[0] = kDigits[b >> 4];
    dst[1] = kDigits[b & 0x0F];
}

std::string ByteToHex(std::uint8_t b) {
    std::string s(2, '0');
    ByteToHexChars(b, s.data());
    return s;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int HexToWord(std::string_view text) {
    unsigned v = 0;
    for (char c : text) {
        const int d = HexDigitValue(c);
        if (d < 0)
            return -1;
        // Masking after each digit keeps v within a word, so only the last four digits survive:
        // "12345" runs 0x1, 0x12, 0x123, 0x1234, then 0x12345 & 0xFFFF = 0x2345.
        v = (v * 16 + static_cast<unsigned>(d)) & 0xFFFFU;
    }
    return static_cast<int>(v);
}

int HexPairToByte(const char* p) {
    const int hi = HexDigitValue(p[0]);
    const int lo = HexDigitValue(p[1]);
    if (hi < 0 || lo < 0)
        return -1;
    return hi * 16 + lo;
}

std::string WordToHex(std::uint16_t v) {
    return ByteToHex(static_cast<std::uint8_t>(v >> 8)) + ByteToHex(static_cast<std::uint8_t>(v));
}

std::string BytesToHex(const std::uint8_t* bytes, std::size_t n) {
    std::string s(2 * n, '0');
    for (std::size_t i = 0; i < n; ++i)
        ByteToHexChars(bytes[i], s.data() + 2 * i);
    return s;
}

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        // DEL (0x7F) and every byte from 0x80 up are escaped as well; the backslash is escaped so
        // that a literal "\x" in the text cannot pass for an escape. For example ESC (0x1B)
        // becomes "\x1B".
        if (b >= 0x20 && b < 0x7F && c != '\\') {
            out += c;
        } else {
            out += "\\x" + ByteToHex(b);
        }
    }
    return out;
}

}  // namespace camlink
