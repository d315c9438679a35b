// dat show, check and diff on files in memory: what the copies' readers take from each line,
// every line they would skip, cut or alter, and dat check's verdict on a file against what the
// copies themselves and write's checks before a camera make of it.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/dat_commands.h"
#include "cli/file_image.h"
#include "cli/options.h"
#include "copies/eeprom_copy.h"
#include "datfile/dat_format.h"
#include "link/frame.h"

namespace {

// What dat check tells of the file, a problem a line: "2: what", "5-9: what", ": what" for the
// file as a whole.
std::vector<std::string> Check(const std::string& file) {
    std::vector<std::string> told;
    cli::DatCheck(file, [&](const cli::DatProblem& p) {
        std::string at = p.first == 0 ? "" : std::to_string(p.first);
        if (p.last != p.first)
            at += "-" + std::to_string(p.last);
        told.push_back(at + ": " + p.what);
    });
    return told;
}

std::string Joined(const std::vector<std::string>& told) {
    std::string all;
    for (const std::string& t : told)
        all += t + "\n";
    return all;
}

std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    return text;
}

TEST(DatShow, TableOfTheWordsTheBlockCopyTakesLaterLinesWinning) {
    const std::string file =
        Lines({"210C0012ABCD000000000000000000", "31400000", "21400001beef000000000000000000",
               "210C0012ABCE000000000000000000"});
    EXPECT_EQ(cli::DatShowText(file), "0C 0012 ABCE\n40 0001 BEEF\n");
}

struct CheckCase {
    const char* name;
    std::string file;
    std::size_t line;  // 0: no problem at all
    std::string says;  // part of what is said of that line
};

class DatCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(DatCheckTest, NamesTheLineAndWhatHappensToIt) {
    const CheckCase& c = GetParam();
    const std::vector<std::string> told = Check(c.file);
    if (c.line == 0) {
        EXPECT_TRUE(told.empty()) << Joined(told);
        return;
    }
    const std::string at = std::to_string(c.line) + ": ";
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&](const std::string& t) {
        return t.rfind(at, 0) == 0 && t.find(c.says) != std::string::npos;
    })) << Joined(told);
}

const std::string k30 = "210C0005ABCD000000000000000000";

INSTANTIATE_TEST_SUITE_P(
    Lines, DatCheckTest,
    ::testing::Values(
        CheckCase{"WellFormedFile", Lines({k30, "210C0006abcd000000000000000000"}), 0, ""},
        CheckCase{"LfOnlyLineEnds", k30 + "\n210C0006ABCD000000000000000000\n", 0, ""},
        CheckCase{"EmptyLinesAtTheEnd", Lines({k30}) + "\n\n\n", 0, ""},
        CheckCase{"EndMarkAsLastByte", Lines({k30}) + "\x1A", 0, ""},
        CheckCase{"ShortLine", Lines({k30, "210C0007AB"}), 2, "short line (10 characters"},
        CheckCase{"ShortLineInTheLineCopy", Lines({k30, "210C0007AB"}), 2,
                  "keeps payload bytes 5-14 from the previous command"},
        CheckCase{"OddDigits", Lines({"210C0007ABCDE"}), 1,
                  "sends the last digit as the high half of payload byte 6 (its low half 0) and "
                  "keeps payload bytes 7-14"},
        CheckCase{"TwentyNineDigits", Lines({k30, k30.substr(0, 29)}), 2,
                  "only 29 hex digits: the line-by-line copy sends the last digit as the high "
                  "half of payload byte 14 (its low half 0)"},
        CheckCase{"TwentyEightDigits", Lines({k30.substr(0, 28)}), 1, "keeps payload byte 14 "},
        CheckCase{"NoLfAfterTwentyNineDigits", Lines({k30}) + "210C0006ABCD000000000000000000", 2,
                  "only 29 hex digits: the line-by-line copy sends the last digit as the high "
                  "half of payload byte 14 (its low half 0); no LF at the end of the file: both "
                  "copies drop the line's last character"},
        CheckCase{"StrayLastByte", Lines({k30}) + " ", 2, "one byte (' ') after the last LF"},
        CheckCase{"NotAWriteCommand", Lines({k30, "310C0000"}), 2, "does not begin 21"},
        CheckCase{"Comment", Lines({"# line 3", k30}), 1, "sends the previous command again"},
        CheckCase{"BadHexInTheAddress", Lines({"210C00G1ABCD000000000000000000"}), 1,
                  "the address is no hex"},
        CheckCase{"BadHexInTheData", Lines({"210C0001ABXD000000000000000000"}), 1, "stores FF"},
        CheckCase{"AddressPastTheImage", Lines({k30, "210C0200ABCD000000000000000000"}), 2,
                  "address 0200 lies past the image"},
        CheckCase{"EndMarkInTheMiddle", Lines({k30}) + "\x1A" + Lines({k30}), 2,
                  "stops reading here; the 32 bytes after it"},
        CheckCase{"NoLfAtTheEnd", Lines({k30}) + k30, 2, "drop the line's last character"},
        CheckCase{"CrOnlyLine", Lines({k30, "", k30}), 2, "CR only"},
        CheckCase{"CrLineEnds", k30 + "\r" + k30 + "\r\n", 1, "CR without LF"},
        CheckCase{"EmptyLineEndsTheLineCopy", Lines({k30}) + "\n" + Lines({k30}), 2,
                  "the line-by-line copy ends here and leaves the lines after it unsent"},
        CheckCase{"AddressTwice", Lines({k30, k30}), 2, "was set on line 1 already"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// What the copies themselves make of a file, through the readers the window and the command
// line copy with: whether the block copy loads a word, and whether the line-by-line copy
// leaves lines unsent at the empty line it stops at.
struct CopiesTake {
    bool block_loads = false;
    bool lines_left = false;
};
CopiesTake WhatTheCopiesTake(const std::string& file) {
    CopiesTake take;
    datfile::DatInput in;
    in.bytes = file;
    in.open = true;
    std::string line;
    datfile::Image image{};
    take.block_loads = datfile::DatLoadImage(in, line, image) == 1;

    in.bytes = file;
    in.open = true;
    in.DatBytesRead = 0;
    camlink::CommandFrame tx{};
    while (copies::ReadLineIntoFrame(in, line, tx) == 1) {
    }
    // Reading on past where the copy stopped finds a line it would have sent.
    while (in.open && !take.lines_left)
        take.lines_left = copies::ReadLineIntoFrame(in, line, tx) == 1;
    return take;
}

// The file's verdict from write's own checks before a camera (block, and --lines): true when
// it goes ahead.
bool WriteTakes(const QTemporaryDir& dir, const std::string& file, bool lines) {
    const std::string path = dir.filePath("f.dat").toStdString();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    cli::Options o;
    o.command = "write";
    o.args = {path};
    o.lines = lines;
    cli::FileImage image;
    return cli::LoadFileImage(o, true, image);
}

struct VerdictCase {
    const char* name;
    std::string file;
    bool problem;
    std::string says;  // part of what is told
};

// dat check and the copies read every file alike: a file dat check passes is loaded whole by
// the block copy and sent whole by the line-by-line copy, and write takes it; a file the copies
// cannot take, or write refuses, is a problem for dat check.
TEST(DatCheckVerdict, AgreesWithTheCopiesAndWrite) {
    const std::string k30 = "210C0005ABCD000000000000000000";
    const std::string k31 = "210C0006ABCD000000000000000000";
    std::string long_file(1 << 20, '\n');
    long_file.replace(0, 32, Lines({k30}));
    const VerdictCase cases[] = {
        {"LfOnly", k30 + "\n" + k31 + "\n", false, ""},
        {"CrLf", Lines({k30, k31}), false, ""},
        {"Empty", "", true, ": sets no word"},
        {"EmptyLineMidFile", Lines({k30}) + "\n" + Lines({k30}), true,
         "2: empty line: the line-by-line copy ends here and leaves the lines after it unsent"},
        {"EmptyLinesOnlyAtTheEnd", Lines({k30}) + "\n\n", false, ""},
        {"TwentyNineDigitLastLine", Lines({k30, "210C0006ABCD00000000000000000"}), true,
         "2: only 29 hex digits: the line-by-line copy sends the last digit as the high half of "
         "payload byte 14 (its low half 0)\n"},
        {"BothEeproms", Lines({k30, "21400006ABCD000000000000000000"}), true,
         ": its lines name both the DSP EEPROM (0C) and the MPU EEPROM (40)"},
        {"OnlyLineFeeds", std::string(1 << 20, '\n'), true, ": sets no word"},
        {"LongFileOfEmptyLinesAfterItsWord", long_file, false, ""},
    };
    QTemporaryDir dir;
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> told = Check(c.file);
        EXPECT_EQ(!told.empty(), c.problem) << Joined(told);
        if (!c.says.empty()) {
            EXPECT_NE(Joined(told).find(c.says), std::string::npos) << Joined(told);
        }

        const CopiesTake take = WhatTheCopiesTake(c.file);
        const bool block_write = WriteTakes(dir, c.file, false);
        const bool lines_write = WriteTakes(dir, c.file, true);
        if (told.empty()) {
            EXPECT_TRUE(take.block_loads);
            EXPECT_FALSE(take.lines_left);
            EXPECT_TRUE(block_write);
            EXPECT_TRUE(lines_write);
        }
        if (!take.block_loads || take.lines_left || !block_write || !lines_write) {
            EXPECT_FALSE(told.empty());
        }
    }
}

// Whatever the file, what dat check tells stays a few lines: a run of lines with one problem is
// told once, and past the listed problems the rest are counted.
TEST(DatCheckVerdict, TellsARunOnceAndStaysShortWhateverTheFile) {
    std::string xs;
    while (xs.size() < (1 << 20))
        xs += "x\n";
    EXPECT_EQ(Check(xs),
              (std::vector<std::string>{
                  "1-524288: no hex digit at its start: the line-by-line copy sends the previous "
                  "command again; not a write command (does not begin 21): the block copy skips it",
                  ": sets no word: write, verify and station refuse it"}));

    // Every line another problem than the one before it.
    std::string mixed;
    while (mixed.size() < (1 << 20))
        mixed += "x\n\r\n";
    const std::vector<std::string> told = Check(mixed);
    ASSERT_EQ(told.size(), cli::kListedProblems + 2);
    EXPECT_EQ(told[cli::kListedProblems],
              ": " + std::to_string(2 * 262144 - 100) + " more lines with problems, not listed");
}

TEST(DatDiff, WordDifferencesByDeviceAndAddress) {
    const std::string a = Lines({"210C0000ABCD000000000000000000", "210C0001AAAA000000000000000000",
                                 "21400000ABCD000000000000000000"});
    EXPECT_TRUE(cli::DatDiff(a, a).empty());
    // The same words written otherwise (lower case, fewer zeros at the end) are no difference.
    EXPECT_TRUE(cli::DatDiff(a, Lines({"210c0000abcd", "210C0001AAAA", "21400000ABCD"})).empty());

    const std::string b = Lines({"210C0000ABCE000000000000000000", "21400000ABCD000000000000000000",
                                 "21400005FFFF000000000000000000"});
    EXPECT_EQ(
        cli::DatDiff(a, b),
        (std::vector<std::string>{"0C 0000 ABCD ABCE", "0C 0001 AAAA ----", "40 0005 ---- FFFF"}));
}

}  // namespace
