// Checks the hexadecimal text routines, which read what the operator types and what data
// files hold, against a plain reference, and that writing and reading a value round-trips.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "link/hex.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok)
        return;
    std::fprintf(stderr, "hex routines: %s\n", what);
    std::abort();
}

int RefDigit(char c) {
    const std::string_view digits = "0123456789ABCDEF";
    const char upper = (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    const std::size_t at = digits.find(upper);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// -1 when any character is not a digit; otherwise the value of the last four digits.
int RefWord(std::string_view text) {
    long v = 0;
    for (char c : text) {
        const int d = RefDigit(c);
        if (d < 0)
            return -1;
        v = (v * 16 + d) % 65536;
    }
    return static_cast<int>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    Check(camlink::HexToWord(text) == RefWord(text), "HexToWord differs from the reference");

    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const int hi = RefDigit(text[i]);
        const int lo = RefDigit(text[i + 1]);
        const int expected = (hi < 0 || lo < 0) ? -1 : hi * 16 + lo;
        Check(camlink::HexPairToByte(text.data() + i) == expected,
              "HexPairToByte differs from the reference");
        Check(camlink::HexDigitValue(text[i]) == hi, "HexDigitValue differs from the reference");
    }

    if (size >= 2) {
        const auto v = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
        const std::string hex = camlink::WordToHex(v);
        Check(hex.size() == 4 && camlink::HexToWord(hex) == v, "WordToHex does not read back");
        Check(camlink::BytesToHex(data, size).size() == 2 * size, "BytesToHex length");
        for (std::size_t i = 0; i < size; ++i) {
            char pair[2];
            camlink::ByteToHexChars(data[i], pair);
            Check(camlink::HexPairToByte(pair) == data[i], "ByteToHexChars does not read back");
        }
    }
    return 0;
}
