// The .dat file: an EEPROM image as text, one write command per word, each line the 15
// payload bytes as 30 upper-case hex digits and CR LF. The writer produces exactly that; the
// readers are lenient, as the files in the factory were written by hand as well as by the
// tool. Everything here works on bytes in memory, so it can be tested and fuzzed on bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace datfile {

inline constexpr std::size_t kLineSize = 32;  // 30 digits, CR, LF
inline constexpr std::size_t kPayloadSize = 15;
inline constexpr std::size_t kImageSize = 1024;  // BlockImage: 512 words, low byte first
inline constexpr std::uint8_t kEndOfFile = 0x1A;

using Payload = std::array<std::uint8_t, kPayloadSize>;
using Image = std::array<std::uint8_t, kImageSize>;

// The 32-byte line that writes `word` at `address` of the EEPROM `device` (0C DSP, 40 MPU).
std::string DatLine(std::uint8_t device, std::uint16_t address, std::uint16_t word);

// A whole file: one line for each of words[0..n-1], at addresses 0..n-1.
std::string DatText(std::uint8_t device, std::span<const std::uint16_t> words);

// The input of a copy: the file's bytes and how far they have been taken. DatFileSize and
// DatBytesRead follow the bytes as a byte-by-byte reader would count them.
struct DatInput {
    std::string bytes;
    std::size_t DatBytesRead = 0;
    bool open = false;

    std::size_t DatFileSize() const { return bytes.size(); }
    bool AtEnd() const { return DatBytesRead >= bytes.size(); }
    // Lets go of the bytes; a closed input reads as at its end.
    void Close();
};

// Reads the next line into `line`: LF ends it and is not part of it (a CR before it is); the
// last byte of the input is taken only if it is LF. Digits of the line (either case, up to
// 30, up to the first character that is no digit) fill payload bytes from byte 0, high digit
// first; bytes no digit reaches keep their values. Returns 1 when a line with at least one
// character was read, 0 when none was. At the end of the input, the input is closed.
// `digits`, if given, is set to the number of digits the payload took from the line.
int DatReadLine(DatInput& in, std::string& line, Payload& payload, std::size_t* digits = nullptr);

// After DatReadLine has answered 0 with the input still open (an empty line): whether a line
// it would answer 1 for follows before the end, that is, a copy that stops here leaves lines
// of the file unsent.
bool LinesFollow(const DatInput& in);
// The number, from 1, of the line DatReadLine last read up to its LF.
std::size_t LineNumber(const DatInput& in);

// Loads the input into the image: 0x1A at the start of a line ends loading; a line beginning
// "21" with hex address pairs at characters 5-8 puts the data pair 9-10 at byte 2a + 1 and
// 11-12 at byte 2a (a data pair that is not hex stores FF). Other lines, lines shorter than
// 12 characters and addresses past the image are skipped. Bytes no line sets keep their
// values. Closes the input. Returns 1 when a line set bytes of the image, 0 when none did (an
// empty file, or one with no write line): such a file is no image, and sending the image
// would send what an earlier file left in it.
//
// `observe`, if given, is told of every line as the loader takes it: what it did with it and
// where, so a checker can say what a file will put into the camera without a second reader.
enum class LoadResult {
    kLoaded,      // the word went into the image
    kEndMark,     // 0x1A at the start of the line: loading stops here
    kNotWrite,    // does not begin "21": skipped
    kShort,       // fewer than 12 characters: skipped
    kBadAddress,  // the address pairs are not hex: skipped
    kPastImage,   // the address lies beyond the image: skipped
};
struct LoadedLine {
    std::size_t number = 0;             // 1 for the first line
    std::size_t offset = 0;             // of its first byte in the input
    const std::string* text = nullptr;  // the line as taken, without its LF
    LoadResult result = LoadResult::kLoaded;
    std::uint16_t address = 0;  // for kLoaded and kPastImage
    std::uint16_t word = 0;     // for kLoaded: as stored (a data pair that is not hex is FF)
    bool bad_data = false;      // kLoaded with a data pair that is not hex
};
using LoadObserver = std::function<void(const LoadedLine&)>;
int DatLoadImage(DatInput& in, std::string& line, Image& image, const LoadObserver& observe = {});

}  // namespace datfile
