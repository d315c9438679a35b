// Checks the command line's digit walk, which reads whatever the operator types, against a
// plain reference: runs of hexadecimal digits, read two digits a byte, a run's odd last digit
// a byte of its own; at most 15 bytes, and a text needing more is flagged, never stored.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/command_line.h"
#include "link/hex.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok)
        return;
    std::fprintf(stderr, "command line: %s\n", what);
    std::abort();
}

std::vector<std::uint8_t> Reference(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::string run;
    auto flush = [&] {
        for (std::size_t i = 0; i < run.size(); i += 2) {
            const std::string pair = run.substr(i, 2);
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(pair, nullptr, 16)));
        }
        run.clear();
    };
    for (char c : text) {
        if (camlink::HexDigitValue(c) >= 0) {
            run += c;
        } else {
            flush();
        }
    }
    flush();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const camlink::TypedCommand typed = camlink::ReadCommandLine(text);
    const std::vector<std::uint8_t> expected = Reference(text);

    Check(typed.too_long == (expected.size() > typed.payload.size()), "too_long is wrong");
    for (std::size_t k = 0; k < typed.payload.size(); ++k) {
        const std::uint8_t want = k < expected.size() ? expected[k] : 0;
        Check(typed.payload[k] == want, "payload differs from the reference");
    }
    return 0;
}
