// dat show, check and diff on files in memory: what the copies' readers take from each line,
// and every line they would skip, cut or alter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/dat_commands.h"

namespace {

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
    const std::vector<cli::DatProblem> problems = cli::DatCheck(c.file);
    if (c.line == 0) {
        EXPECT_TRUE(problems.empty()) << problems.front().line << ": " << problems.front().what;
        return;
    }
    bool found = false;
    std::string all;
    for (const cli::DatProblem& p : problems) {
        all += std::to_string(p.line) + ": " + p.what + "\n";
        found = found || (p.line == c.line && p.what.find(c.says) != std::string::npos);
    }
    EXPECT_TRUE(found) << all;
}

const std::string k30 = "210C0005ABCD000000000000000000";

INSTANTIATE_TEST_SUITE_P(
    Lines, DatCheckTest,
    ::testing::Values(
        CheckCase{"WellFormedFile", Lines({k30, "210C0006abcd000000000000000000"}), 0, ""},
        CheckCase{"EndMarkAsLastByte", Lines({k30}) + "\x1A", 0, ""},
        CheckCase{"ShortLine", Lines({k30, "210C0007AB"}), 2, "short line (10 characters"},
        CheckCase{"ShortLineInTheLineCopy", Lines({k30, "210C0007AB"}), 2,
                  "keeps payload bytes 5-14 from the previous command"},
        CheckCase{"OddDigits", Lines({"210C0007ABCDE"}), 1, "high half"},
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
                  "the line-by-line copy ends here"},
        CheckCase{"AddressTwice", Lines({k30, k30}), 2, "was set on line 1 already"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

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
