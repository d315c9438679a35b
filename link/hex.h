// Values are shown and typed as upper-case hexadecimal: two digits a byte, four a word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace camlink {

std::string ByteToHex(std::uint8_t b);
// Writes the two digits of b at dst[0] and dst[1].
void ByteToHexChars(std::uint8_t b, char* dst);
// 0..15 for 0-9, A-F, a-f; -1 for any other character.
int HexDigitValue(char c);
// 0..65535, or -1 when a character is not a hex digit. Empty gives 0; longer texts keep
// the value of their last four digits.
int HexToWord(std::string_view text);
// The two characters p[0], p[1] as a byte, or -1 when either is not a hex digit.
int HexPairToByte(const char* p);
std::string WordToHex(std::uint16_t v);
// Bytes as hex digits without separators (the status-bar echo of payloads).
std::string BytesToHex(const std::uint8_t* bytes, std::size_t n);
// The text as a terminal may show it: printable ASCII as it is, every other byte and the
// backslash as \xNN,
// so text from the camera cannot move the cursor or change colours on the technician's screen.
std::string PrintableText(std::string_view text);

}  // namespace camlink
