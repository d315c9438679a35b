// Arbitrary bytes through dat check, show and diff: every problem names a line the file has,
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
    for (const cli::DatProblem& p : cli::DatCheck(bytes)) {
        Check(p.line >= 1 && p.line <= lines, "a problem on a line the file does not have");
        Check(!p.what.empty(), "a problem without a text");
    }
    const std::string table = cli::DatShowText(bytes);
    Check(table.size() % 13 == 0, "a row of show is not \"DD AAAA WWWW\"");
    Check(cli::DatDiff(bytes, bytes).empty(), "a file differs from itself");
    return 0;
}
