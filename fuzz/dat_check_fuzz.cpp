// Arbitrary bytes through dat check, show and diff: every problem names lines the file has,
// in order and without overlap, runs of one problem are told once, what is told stays short,
// what show lists diff finds no difference in, and nothing reads past a line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/dat_commands.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok)
        return;
    std::fprintf(stderr, "dat check: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t lines =
        static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    std::size_t told = 0;
    std::size_t last_line = 0;
    std::string last_what;
    bool whole_file = false;
    cli::DatCheck(bytes, [&](const cli::DatProblem& p) {
        ++told;
        Check(!p.what.empty(), "a problem without a text");
        if (p.first == 0) {
            whole_file = true;
            return;
        }
        Check(!whole_file, "a line's problem after the file's own");
        Check(p.first <= p.last && p.last <= lines, "a problem on lines the file does not have");
        Check(p.first > last_line, "problems out of order or overlapping");
        Check(p.first != last_line + 1 || p.what != last_what, "one run told as two");
        last_line = p.last;
        last_what = p.what;
    });
    Check(told <= cli::kListedProblems + 4, "more problems told than are listed");
    const std::string table = cli::DatShowText(bytes);
    Check(table.size() % 13 == 0, "a row of show is not \"DD AAAA WWWW\"");
    Check(cli::DatDiff(bytes, bytes).empty(), "a file differs from itself");
    return 0;
}
