// What a line trace file says crossed the line in one direction, read back as the programs'
// trace reader reads it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link/trace_reader.h"

namespace testsupport {

// The bytes of the trace's lines of `kind` (to or from the camera), in line order; a trace that
// cannot be read fails the test.
inline std::vector<std::uint8_t> TracedBytes(const std::string& path,
                                             camlink::TraceRecordKind kind) {
    const camlink::TraceContents trace = camlink::ReadTraceFile(path);
    EXPECT_EQ(trace.error, "");
    std::vector<std::uint8_t> bytes;
    for (const camlink::TraceRecord& r : trace.records) {
        if (r.kind == kind)
            bytes.insert(bytes.end(), r.bytes.begin(), r.bytes.end());
    }
    return bytes;
}

}  // namespace testsupport
