// The log row and the JSON summary keep their fields apart whatever a file name or the
// camera's identification holds.
#include <gtest/gtest.h>

#include "cli/report.h"

namespace {

cli::Record Sample() {
    cli::Record r;
    r.time = "2026-12-13T06:20:01Z";
    r.port = "/dev/ttyUSB0";
    r.camera = "CAM\x1b[2J\"1\"";
    r.operation = "write+verify";
    r.file = "line 3, \"golden\".dat";
    r.sha256 = cli::Sha256Hex("abc");
    r.words = 256;
    r.result = "mismatch";
    r.seconds = 11.4;
    r.differences = {{0x0C, 0x00A5, 0xBEEF, 0x0882}};
    r.message = "1 of 256 words differ";
    return r;
}

TEST(Report, CsvRowQuotesWhatWouldSplitItAndKeepsTheCameraPrintable) {
    EXPECT_EQ(cli::CsvRow(Sample()),
              "2026-12-13T06:20:01Z,/dev/ttyUSB0,\"CAM\\x1B[2J\"\"1\"\"\",write+verify,"
              "\"line 3, \"\"golden\"\".dat\","
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad,256,mismatch,"
              "11.400,1 of 256 words differ\r\n");
}

TEST(Report, JsonObjectEscapesTheCameraAndListsTheDifferences) {
    EXPECT_EQ(cli::JsonObject(Sample()),
              "{\"time\":\"2026-12-13T06:20:01Z\",\"port\":\"/dev/ttyUSB0\","
              "\"camera\":\"CAM\\u001B[2J\\\"1\\\"\",\"operation\":\"write+verify\","
              "\"file\":\"line 3, \\\"golden\\\".dat\",\"sha256\":"
              "\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\","
              "\"words\":256,\"result\":\"mismatch\",\"seconds\":11.400,\"differences\":"
              "[{\"device\":\"0C\",\"address\":\"00A5\",\"camera\":\"BEEF\",\"file\":\"0882\"}],"
              "\"message\":\"1 of 256 words differ\"}\n");
}

}  // namespace
