// Reads, from the program's sources, every text the tool can put in a box or in the status
// bar: the arguments of the calls that show them, as literals or named constants. A part of
// a text made at run time (a byte in hex, a port number) reads as the placeholder "<>".
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace readme_test {

// Where a text shows: a box with its title, or a status-bar panel ("status bar 0" .. "3").
struct ShownText {
    std::string where;
    std::string text;
    auto operator<=>(const ShownText&) const = default;
};

struct ScanResult {
    std::set<ShownText> texts;
    // Calls whose text could not be read, as "file:line: call"; the check fails on them.
    std::vector<std::string> unreadable;
};

// Scans the .h and .cpp files of `folders` (relative to `root`).
ScanResult ScanSources(const std::filesystem::path& root, const std::vector<std::string>& folders);

// Every line the tool can write on standard error (after its name), as "<>"-patterns: the
// texts passed to Diagnostic, Diagnose, GiveUp (which says "giving up: " first) and to the
// command line's Fail.
std::set<std::string> ScanTerminalLines(const std::filesystem::path& root,
                                        const std::vector<std::string>& folders);

// The first column of the table under `heading`, each `text` in backticks as a pattern.
std::set<std::string> ReadLineTable(const std::filesystem::path& markdown,
                                    const std::string& heading);

// The rows of the table under the heading `heading` of a Markdown file: the first column says
// where (`"Title"` in backticks, or "status bar N"), the second the text (`"text"`).
std::set<ShownText> ReadTable(const std::filesystem::path& markdown, const std::string& heading);

// Every run of "<...>" as "<>", so "ERROR SEQ = <byte>" and "ERROR SEQ = " + hex compare equal.
std::string Normalised(const std::string& text);

}  // namespace readme_test
