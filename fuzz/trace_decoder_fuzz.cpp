// Feeds arbitrary traffic to the line trace's decoder, which reads the bytes of both directions
// straight off the line: in pieces, interleaved, with restarts and events between them. Every
// line must be printable text, and the byte lines of each direction must hold every byte fed
// in that direction once, in order: the trace never loses, doubles or invents a byte. The
// trace's reader reads the lines back, and takes the input itself as a trace file too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "link/trace_decoder.h"
#include "link/trace_reader.h"
#include "transactions/trace_words.h"

namespace {

using camlink::TraceDirection;

void Check(bool ok, const char* what, const std::string& out) {
    if (ok)
        return;
    std::fprintf(stderr, "trace decoder: %s\n%s", what, out.c_str());
    std::abort();
}

// The bytes of each direction's byte lines, read back from the text as the trace's reader
// reads a trace file: every line the decoder writes must be one it reads.
void ReadBack(const std::string& out, std::vector<std::uint8_t> (&bytes)[2]) {
    for (char c : out)
        Check(c == '\n' || (c >= 0x20 && c < 0x7F), "a character that is not printable", out);
    std::istringstream in(out);
    const camlink::TraceContents contents = camlink::ReadTrace(in);
    Check(contents.error.empty(), "a line the trace's reader cannot read", out);
    for (const camlink::TraceRecord& r : contents.records) {
        if (r.kind == camlink::TraceRecordKind::kToCamera ||
            r.kind == camlink::TraceRecordKind::kFromCamera) {
            Check(!r.bytes.empty(), "a byte line without bytes", out);
            auto& to = bytes[r.kind == camlink::TraceRecordKind::kToCamera ? 0 : 1];
            to.insert(to.end(), r.bytes.begin(), r.bytes.end());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input as a trace file of its own: the reader takes any bytes and stops at what it
    // cannot read, naming the line.
    {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        const camlink::TraceContents contents = camlink::ReadTrace(in);
        Check(contents.error.empty() || contents.error.rfind("line ", 0) == 0,
              "a reading error that names no line", contents.error);
    }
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
