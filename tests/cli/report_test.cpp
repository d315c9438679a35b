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
    r.step = "verify";
    r.number = 7;
    r.path = "/srv/line 3/golden.dat";
    r.serial = "SN-0042";
    r.has_serial = true;
    return r;
}

TEST(Report, CsvRowQuotesWhatWouldSplitItAndKeepsTheCameraPrintable) {
    EXPECT_EQ(cli::CsvRow(Sample()),
              "2026-12-13T06:20:01Z,/dev/ttyUSB0,\"CAM\\x1B[2J\"\"1\"\"\",write+verify,"
              "\"line 3, \"\"golden\"\".dat\","
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad,256,mismatch,"
              "11.400,1 of 256 words differ,verify,7,/srv/line 3/golden.dat,SN-0042\r\n");
}

TEST(Report, JsonObjectEscapesTheCameraAndListsTheDifferences) {
    EXPECT_EQ(cli::JsonObject(Sample()),
              "{\"time\":\"2026-12-13T06:20:01Z\",\"port\":\"/dev/ttyUSB0\","
              "\"camera\":\"CAM\\u001B[2J\\\"1\\\"\",\"operation\":\"write+verify\","
              "\"file\":\"line 3, \\\"golden\\\".dat\",\"sha256\":"
              "\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\","
              "\"words\":256,\"result\":\"mismatch\",\"seconds\":11.400,\"differences\":"
              "[{\"device\":\"0C\",\"address\":\"00A5\",\"camera\":\"BEEF\",\"file\":\"0882\"}],"
              "\"message\":\"1 of 256 words differ\",\"step\":\"verify\",\"number\":7,"
              "\"path\":\"/srv/line 3/golden.dat\",\"serial\":\"SN-0042\"}\n");
}

// A spreadsheet takes a field beginning with =, +, -, @, a tab or CR for a formula: each such
// field is led by ' (and quoted where it must be); the message stays on one line.
TEST(Report, CsvFieldsASpreadsheetWouldRunAreText) {
    struct Case {
        std::string text;
        std::string field;
    };
    const Case cases[] = {
        {"=HYPERLINK(1)", "'=HYPERLINK(1)"}, {"+1", "'+1"},   {"-2", "'-2"},
        {"@SUM(A1)", "'@SUM(A1)"},           {"\tx", "'\tx"}, {"\rx", "\"'\rx\""},
        {"=A1,B1", "\"'=A1,B1\""},           {"a=b", "a=b"},  {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cli::Record r;
        r.port = c.text;
        r.serial = c.text;
        const std::string row = cli::CsvRow(r);
        EXPECT_EQ(row.substr(0, c.field.size() + 2), "," + c.field + ",");
        EXPECT_EQ(row.substr(row.size() - c.field.size() - 3), "," + c.field + "\r\n");
    }
    cli::Record r;
    r.message = "first\r\nsecond";
    EXPECT_NE(cli::CsvRow(r).find(",first  second,"), std::string::npos) << cli::CsvRow(r);
}

// UTF-8 stays UTF-8; a byte outside valid UTF-8 (Latin-1, a cut sequence, an overlong form,
// a surrogate) is U+FFFD, one per byte; control characters are escaped.
TEST(Report, JsonTextIsUtf8AndAlwaysValid) {
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"caf\xC3\xA9 \xC3\xBC.dat", "\"caf\xC3\xA9 \xC3\xBC.dat\""},
        {"\xE6\x97\xA5\xF0\x9F\x93\xB7", "\"\xE6\x97\xA5\xF0\x9F\x93\xB7\""},
        {"caf\xE9", "\"caf\\uFFFD\""},
        {"\xC3", "\"\\uFFFD\""},
        {"\xE6\x97x", "\"\\uFFFD\\uFFFDx\""},
        {"\xC0\xAF", "\"\\uFFFD\\uFFFD\""},
        {"\xED\xA0\x80", "\"\\uFFFD\\uFFFD\\uFFFD\""},
        {"\xF4\x90\x80\x80", "\"\\uFFFD\\uFFFD\\uFFFD\\uFFFD\""},
        {"a\x01\x7F\"\\", "\"a\\u0001\\u007F\\\"\\\\\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::JsonString(c.text), c.json) << c.text;
}

// A log without a header (of this version's rows or of the earlier, shorter ones) takes rows;
// one with a header of other names does not.
TEST(Report, LogShapeIsCheckedAgainstItsHeader) {
    std::string header;
    for (const char* column : cli::kLogColumns)
        header += std::string(header.empty() ? "" : ",") + column;
    EXPECT_EQ(cli::LogShapeProblem(""), "");
    EXPECT_EQ(cli::LogShapeProblem("2026-12-13T06:20:01Z,/dev/ttyUSB0,CAM,write,a.dat\r\n"), "");
    EXPECT_EQ(cli::LogShapeProblem(header + "\r\n2026-12-13T06:20:01Z,..."), "");
    const std::string old = "time,port,camera,operation,file,sha256,words,result,seconds\r\n";
    EXPECT_NE(cli::LogShapeProblem(old).find(header), std::string::npos);
}

TEST(Report, StationSummaryByResultWithTheRate) {
    cli::StationTally tally;
    tally.results = {{"ok", 0}, {"refused", 0}, {"lost", 0}};
    for (const char* result : {"ok", "ok", "refused", "ok"})
        tally.Add(result);
    tally.seconds = 3725.5;
    EXPECT_EQ(cli::StationSummary(tally, false),
              "station: 4 cameras in 1:02:06, 3.9 an hour: 3 ok, 1 refused\n");
    EXPECT_EQ(cli::StationSummary(tally, true),
              "{\"summary\":{\"cameras\":4,\"results\":{\"ok\":3,\"refused\":1,\"lost\":0},"
              "\"seconds\":3725.500,\"cameras_an_hour\":3.9}}\n");
    EXPECT_EQ(cli::StationSummary(cli::StationTally{}, false),
              "station: 0 cameras in 0:00:00, 0.0 an hour\n");
}

}  // namespace
