// Reads arbitrary bytes as a .dat file line by line, as the copy to the camera does: every
// line ends where the reader says, bytes are counted once, the reader always finishes, and
// after an empty line LinesFollow knows whether reading on finds a line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "datfile/dat_format.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok)
        return;
    std::fprintf(stderr, "DatReadLine: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    datfile::DatInput in;
    in.bytes.assign(reinterpret_cast<const char*>(data), size);
    in.open = true;
    datfile::Payload payload{};
    std::string line;
    std::size_t calls = 0;
    while (in.open) {
        const std::size_t before = in.DatBytesRead;
        const int result = datfile::DatReadLine(in, line, payload);
        Check(result == (line.empty() ? 0 : 1), "result does not match the line");
        Check(line.find('\n') == std::string::npos, "LF inside a line");
        if (in.open && result == 0) {
            // An empty line: LinesFollow says whether reading on would find a line.
            datfile::DatInput rest = in;
            datfile::Payload scratch{};
            std::string next;
            bool found = false;
            while (rest.open && !found)
                found = datfile::DatReadLine(rest, next, scratch) == 1;
            Check(found == datfile::LinesFollow(in), "LinesFollow disagrees with reading on");
        }
        if (in.open) {
            Check(in.DatBytesRead > before, "no progress");
            Check(in.DatBytesRead <= size, "read past the end");
            Check(line.size() + 1 == in.DatBytesRead - before, "line and count differ");
        }
        Check(++calls <= size + 1, "more calls than bytes");
    }
    return 0;
}
