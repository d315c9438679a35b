// `dat show`, `dat check` and `dat diff`: what a .dat file will put into a camera, told by the
// copies' own readers. They work on the file's bytes, so they need no camera, no port and no
// Qt (the fuzz build compiles them).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cli {

// The words the block copy takes from a file, by device byte (as the line names it; -1 when
// its characters 3-4 are no hex pair) and address. A later line for the same address wins,
// as it does in the image.
using DatWords = std::map<std::pair<int, std::uint16_t>, std::uint16_t>;
DatWords LoadedWords(const std::string& bytes);

// One row per word: device, address, word, in upper-case hex ("0C 0012 ABCD").
std::string DatShowText(const std::string& bytes);

// What the line-by-line copy or the block copy would skip, cut or alter, for one line or for
// a run of lines where it is the same (lines first to last), or for the file as a whole (first
// 0): a file that sets no word, or names both EEPROMs.
struct DatProblem {
    std::size_t first = 0;
    std::size_t last = 0;
    std::string what;
};
using DatProblemSink = std::function<void(const DatProblem&)>;
// The problems of the file, told in the order of its lines, the file's own last. Past
// kListedProblems, one more says how many lines with problems were left out, so what is told
// stays short whatever the file. True when there is a problem.
inline constexpr std::size_t kListedProblems = 100;
bool DatCheck(const std::string& bytes, const DatProblemSink& sink);

// Word-level differences of two files by device and address: "0C 0012 ABCD ABCE", with
// "----" for a word one file does not set.
std::vector<std::string> DatDiff(const std::string& a, const std::string& b);

struct Options;
// Runs `dat show|check|diff` as the options say; returns the exit status.
int RunDatCommand(const Options& options);

}  // namespace cli
