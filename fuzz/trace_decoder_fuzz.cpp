// Feeds arbitrary traffic to the line trace's decoder, which reads the bytes of both directions
// straight off the line: in pieces, interleaved, with restarts and events between them. Every
// line must be printable text, and the byte lines of each direction must hold every byte fed
// in that direction once, in order: the trace never loses, doubles or invents a byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/hex.h"
#include "link/trace_decoder.h"
#include "transactions/trace_words.h"

namespace {

using camlink::TraceDirection;

void Check(bool ok, const char* what, const std::string& out) {
    if (ok)
        return;
    std::fprintf(stderr, "trace decoder: %s\n%s", what, out.c_str());
    std::abort();
}

// The bytes of each direction's byte lines, read back from the text.
void ReadBack(const std::string& out, std::vector<std::uint8_t> (&bytes)[2]) {
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        Check(end != std::string::npos, "a line without its end", out);
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        for (char c : line)
            Check(c >= 0x20 && c < 0x7F, "a character that is not printable", out);
        Check(line.size() >= 26, "a line shorter than its head", out);
        const std::string column = line.substr(13, 11);
        const int dir = column == "to camera  " ? 0 : column == "from camera" ? 1 : -1;
        if (dir < 0)
            continue;
        const std::size_t bar = line.find(" | ", 26);
        Check(bar != std::string::npos, "a byte line without its description", out);
        for (std::size_t i = 26; i < bar; i += 3) {
            const int b = camlink::HexPairToByte(line.c_str() + i);
            Check(b >= 0, "a byte that is not hexadecimal", out);
            bytes[dir].push_back(static_cast<std::uint8_t>(b));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    camlink::TraceDecoder decoder(trans::TraceWords());
    std::vector<std::uint8_t> fed[2];
    std::string out;
    double ms = 0;
    std::size_t i = 0;
    // Each step: a control byte (direction, what, piece length), then the piece.
    while (i < size) {
        const std::uint8_t head = data[i++];
        const auto dir = static_cast<TraceDirection>(head & 1);
        ms += head >> 4;
        switch ((head >> 1) & 7) {
            case 0:
                decoder.Restart(dir, out);
                break;
            case 1:
                decoder.Event(ms, "link", "an event", out);
                break;
            default: {
                const std::size_t n = std::min<std::size_t>(size - i, 1 + (head >> 3) * 9);
                decoder.Bytes(ms, dir, data + i, n, out);
                fed[head & 1].insert(fed[head & 1].end(), data + i, data + i + n);
                i += n;
                break;
            }
        }
    }
    // What is still pending comes out as cut short.
    decoder.Restart(TraceDirection::kToCamera, out);
    decoder.Restart(TraceDirection::kFromCamera, out);
    std::vector<std::uint8_t> traced[2];
    ReadBack(out, traced);
    Check(traced[0] == fed[0], "the bytes to the camera differ from the bytes fed", out);
    Check(traced[1] == fed[1], "the bytes from the camera differ from the bytes fed", out);
    return 0;
}
