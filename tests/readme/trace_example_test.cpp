// The README's example of a line trace is what the trace writes today: its header as the writer
// words it (but for the time), and every other line as the decoder describes the example's own
// bytes and events, at the example's own times.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "link/hex.h"
#include "link/line_trace.h"
#include "link/trace_decoder.h"
#include "transactions/trace_words.h"

namespace {

// Reads the whole file into one string, so the README can be searched with plain find calls.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The lines of the first text block under "Reading a line trace".
std::vector<std::string> TraceExample() {
    // Both fences are searched for only after the section heading, so a text block earlier in the
    // README is never taken; a find that starts at npos also returns npos, and the check below
    // catches that.
    const std::string readme = ReadFile(std::filesystem::path(CAMADJUST_SOURCE_DIR) / "README.md");
    const std::size_t section = readme.find("\n### Reading a line trace\n");
    const std::size_t begin = readme.find("\n```text\n", section);
    const std::size_t end = readme.find("\n```\n", begin + 1);
    std::vector<std::string> lines;
    if (section == std::string::npos || begin == std::string::npos || end == std::string::npos)
        return lines;
    // The 9 skips the opening "\n```text\n", and the length ends one past `end`, so the last
    // example line keeps its newline.
    std::istringstream in(readme.substr(begin + 9, end - begin - 8));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The header's ISO 8601 UTC time with milliseconds is replaced on both sides, so the headers must
// match in everything else.
std::string WithoutTime(const std::string& header) {
    return std::regex_replace(header, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)"),
                              "<time>");
}

TEST(ReadmeTraceExample, IsWhatTheTraceWritesForItsBytes) {
    const std::vector<std::string> lines = TraceExample();
    ASSERT_GE(lines.size(), 2u) << "no text block under \"Reading a line trace\"";

    std::smatch m;
    // The first capture is the two-word program name and the second is the port, both taken from
    // the example to write a header of their own.
    ASSERT_TRUE(std::regex_match(lines[0], m, std::regex(R"(# (\S+ \S+) line trace of (.+), .*)")))
        << lines[0];
    char dir[] = "/tmp/readme-trace-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::filesystem::path file = std::filesystem::path(dir) / "trace";
    // The returned trace is dropped at once, so the file read back holds only what opening wrote.
    camlink::LineTrace::OpenFile(file, {.program = m[1], .port = m[2]}).reset();
    const std::string written = ReadFile(file);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(WithoutTime(lines[0]) + "\n", WithoutTime(written));

    // A row is a time with three decimals, two spaces, one of the six column names, then the rest
    // of the line.
    const std::regex row(R"( *(\d+\.\d{3})  (to camera|from camera|port|link|copy|trace) +(.*))");
    camlink::TraceDecoder decoder(trans::TraceWords());
    std::string decoded;
    std::string example;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        ASSERT_TRUE(std::regex_match(lines[i], m, row)) << lines[i];
        example += lines[i] + "\n";
        const double ms = std::stod(m[1]);
        const std::string column = m[2];
        const std::string rest = m[3];
        if (column != "to camera" && column != "from camera") {
            decoder.Event(ms, column.c_str(), rest, decoded);
            continue;
        }
        std::vector<std::uint8_t> bytes;
        // Bytes are read as hex pairs three characters apart and stop at '|'. For example, "02 41
        // | ..." gives 0x02 and 0x41; the text after the bar must come back from the decoder.
        for (std::size_t at = 0; at + 2 <= rest.size() && rest[at] != '|'; at += 3)
            bytes.push_back(static_cast<std::uint8_t>(camlink::HexPairToByte(&rest[at])));
        decoder.Bytes(ms,
                      column == "to camera" ? camlink::TraceDirection::kToCamera
                                            : camlink::TraceDirection::kFromCamera,
                      bytes.data(), bytes.size(), decoded);
    }
    // After the last row the decoder is restarted in the from-camera direction, and the text it
    // built must then equal the example line for line.
    decoder.Restart(camlink::TraceDirection::kFromCamera, decoded);
    EXPECT_EQ(example, decoded);
}

}  // namespace
