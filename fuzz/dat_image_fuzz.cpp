// Loads arbitrary bytes as a .dat file into the block image: it never writes outside the
// image, leaves the image as it was when it answers 0, and always closes the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "datfile/dat_format.h"
#include "link/hex.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok)
        return;
    std::fprintf(stderr, "DatLoadImage: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The image sits between two guard areas that must stay untouched.
    struct {
        std::uint8_t before[64];
        datfile::Image image;
        std::uint8_t after[64];
    } area;
    for (auto& b : area.before)
        b = 0xA5;
    for (auto& b : area.after)
        b = 0xA5;
    area.image.fill(0x5A);

    datfile::DatInput in;
    in.bytes.assign(reinterpret_cast<const char*>(data), size);
    in.open = true;
    std::string line;
    const int result = datfile::DatLoadImage(in, line, area.image);
    Check(result == 0 || result == 1, "answered neither 0 nor 1");
    if (result == 0) {
        for (const auto b : area.image)
            Check(b == 0x5A, "answered 0 after setting a byte");
    }
    Check(!in.open, "input left open");
    for (const auto b : area.before)
        Check(b == 0xA5, "wrote before the image");
    for (const auto b : area.after)
        Check(b == 0xA5, "wrote after the image");
    return 0;
}
