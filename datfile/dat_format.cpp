/*
 * Turns EEPROM words into .dat text and reads .dat bytes back from a DatInput. The readers share
 * CollectLine and the DatBytesRead cursor. DatReadLine decodes one line into a payload, and
 * LinesFollow and LineNumber look around the cursor. DatLoadImage walks every line into a
 * 1024-byte image and reports each one to an observer. Both readers call Close when they finish.
 */
#include "datfile/dat_format.h"

#include <algorithm>

#include "link/hex.h"

namespace datfile {

namespace {

constexpr char LF = 0x0A;
constexpr char CR = 0x0D;

// Steps 3 and 4 of reading a line: the first byte is already taken (at DatBytesRead - 1).
// Collects up to the LF; the last byte of the input is kept out unless it is LF.
void CollectLine(DatInput& in, char first, std::string& line) {
    char b = first;
    while (b != LF) {
        // The end is checked before the push, which keeps the last byte out: for "AB" with A
        // taken, A is pushed and B is fetched, then the end stops the loop with B never pushed.
        if (in.DatBytesRead >= in.bytes.size()) {
            return;
        }
        line.push_back(b);
        b = in.bytes[in.DatBytesRead++];
    }
}

}  // namespace

std::string DatLine(std::uint8_t device, std::uint16_t address, std::uint16_t word) {
    // Thirty '0' digits, of which only the first 12 are set: device 0x0C, address 1 and word
    // 0xABCD give 210C0001ABCD, then 18 zeros, then CR LF, for 32 bytes.
    std::string line(kLineSize - 2, '0');
    camlink::ByteToHexChars(0x21, &line[0]);
    camlink::ByteToHexChars(device, &line[2]);
    camlink::ByteToHexChars(static_cast<std::uint8_t>(address >> 8), &line[4]);
    camlink::ByteToHexChars(static_cast<std::uint8_t>(address), &line[6]);
    camlink::ByteToHexChars(static_cast<std::uint8_t>(word >> 8), &line[8]);
    camlink::ByteToHexChars(static_cast<std::uint8_t>(word), &line[10]);
    line.push_back(CR);
    line.push_back(LF);
    return line;
}

std::string DatText(std::uint8_t device, std::span<const std::uint16_t> words) {
    std::string text;
    text.reserve(words.size() * kLineSize);
    for (std::size_t a = 0; a < words.size(); ++a) {
        // The index is cast to 16 bits, so a word past index 65535 gets an address counted again
        // from 0.
        text += DatLine(device, static_cast<std::uint16_t>(a), words[a]);
    }
    return text;
}

void DatInput::Close() {
    bytes.clear();
    // With bytes empty, AtEnd holds and LineNumber answers 0.
    bytes.shrink_to_fit();
    DatBytesRead = 0;
    open = false;
}

int DatReadLine(DatInput& in, std::string& line, Payload& payload, std::size_t* digits) {
    line.clear();
    if (digits != nullptr)
        *digits = 0;
    if (in.AtEnd()) {
        in.Close();
        return 0;
    }
    const char first = in.bytes[in.DatBytesRead++];
    CollectLine(in, first, line);
    // A bare LF, or only the final byte, gives an empty line: the call answers 0 and the input
    // stays open.
    if (line.empty()) {
        return 0;
    }
    std::size_t k = 0;
    for (const char c : line) {
        const int digit = camlink::HexDigitValue(c);
        if (digit < 0 || k == 2 * kPayloadSize) {
            break;
        }
        std::uint8_t& byte = payload[k / 2];
        // An even digit sets the high nibble and clears the low one, and an odd digit fills the
        // low one: "2A" makes 0x2A, and a lone "2" leaves 0x20.
        byte = k % 2 == 0 ? static_cast<std::uint8_t>(digit << 4)
                          : static_cast<std::uint8_t>(byte | digit);
        ++k;
    }
    if (digits != nullptr)
        *digits = k;
    return 1;
}

bool LinesFollow(const DatInput& in) {
    // A line holds a character unless it is empty or only the input's last byte, which is
    // never taken: so a line follows when any byte before the last is no LF.
    if (in.DatBytesRead + 1 >= in.bytes.size()) {
        return false;
    }
    return std::any_of(in.bytes.begin() + static_cast<std::ptrdiff_t>(in.DatBytesRead),
                       in.bytes.end() - 1, [](char c) { return c != LF; });
}

std::size_t LineNumber(const DatInput& in) {
    // min keeps the count inside the bytes should the cursor pass their end.
    const std::size_t read = std::min(in.DatBytesRead, in.bytes.size());
    return static_cast<std::size_t>(
        std::count(in.bytes.begin(), in.bytes.begin() + static_cast<std::ptrdiff_t>(read), LF));
}

int DatLoadImage(DatInput& in, std::string& line, Image& image, const LoadObserver& observe) {
    LoadedLine seen;
    seen.text = &line;
    const auto tell = [&](LoadResult result) {
        if (observe) {
            seen.result = result;
            observe(seen);
        }
    };
    bool loaded = false;
    while (!in.AtEnd()) {
        line.clear();
        ++seen.number;
        seen.offset = in.DatBytesRead;
        seen.bad_data = false;
        const char first = in.bytes[in.DatBytesRead];
        // The 0x1A byte is only looked at, not taken, so DatBytesRead stays on it when loading
        // stops.
        if (static_cast<std::uint8_t>(first) == kEndOfFile) {
            tell(LoadResult::kEndMark);
            break;
        }
        ++in.DatBytesRead;
        CollectLine(in, first, line);
        // A last line without LF loses its final character in CollectLine, so it needs 13
        // characters to pass the length check.
        if (line.size() < 2 || line[0] != '2' || line[1] != '1') {
            tell(LoadResult::kNotWrite);
            continue;
        }
        if (line.size() < 12) {
            tell(LoadResult::kShort);
            continue;
        }
        const int high = camlink::HexPairToByte(&line[4]);
        const int low = camlink::HexPairToByte(&line[6]);
        if (high < 0 || low < 0) {
            tell(LoadResult::kBadAddress);
            continue;
        }
        const std::size_t address = static_cast<std::size_t>(high * 256 + low);
        // This is set before the range check, so a kPastImage report carries the address too.
        seen.address = static_cast<std::uint16_t>(address);
        // Each word takes two bytes: address 511 uses bytes 1022 and 1023, while address 512 would
        // reach byte 1025 and is skipped.
        if (2 * address + 1 >= kImageSize) {
            tell(LoadResult::kPastImage);
            continue;
        }
        const int data_high = camlink::HexPairToByte(&line[8]);
        const int data_low = camlink::HexPairToByte(&line[10]);
        // The high byte goes at the odd index: word ABCD at address 3 puts AB at byte 7 and CD at
        // byte 6.
        image[2 * address + 1] = static_cast<std::uint8_t>(data_high < 0 ? 0xFF : data_high);
        image[2 * address] = static_cast<std::uint8_t>(data_low < 0 ? 0xFF : data_low);
        seen.bad_data = data_high < 0 || data_low < 0;
        seen.word = static_cast<std::uint16_t>(image[2 * address + 1] << 8 | image[2 * address]);
        tell(LoadResult::kLoaded);
        loaded = true;
    }
    in.Close();
    return loaded ? 1 : 0;
}

}  // namespace datfile
