// The README's "Messages" table against the code, both ways: every text the tool can show in
// a box or in the status bar has its row, and every row is a text the tool can show. So the
// table, which operators and technicians look messages up in, cannot fall behind the code.
//
// How a page adds its texts (one step): show them through ShowMessage, Confirm or
// SetStatusPanel with the text and title as literals or named constants (constexpr const
// char* kName = "..."; in the file or a header it includes), and add one row per text to the
// README's table, e.g.
//   | `"File.ERR"` | `"File read Error occured"` | what happened | what to check |
// A part made at run time is written <like this> in the row ("ERROR SEQ = <byte>"). When this
// test fails it names each text without a row, each row without a text, and each call whose
// text it could not read (pass the text at the call, not through a variable).
#include <gtest/gtest.h>

#include "tests/readme/message_sources.h"

namespace {

using readme_test::ShownText;

const std::filesystem::path kRoot = CAMADJUST_SOURCE_DIR;

std::string Listed(const std::set<ShownText>& texts) {
    std::string out;
    for (const ShownText& t : texts) {
        const std::string where = t.where[0] == '"' ? "`" + t.where + "`" : t.where;
        out += "  | " + where + " | `\"" + t.text + "\"` | ... | ... |\n";
    }
    return out;
}

std::set<ShownText> Without(const std::set<ShownText>& a, const std::set<ShownText>& b) {
    std::set<ShownText> out;
    for (const ShownText& t : a) {
        if (b.count(t) == 0 && t.text != "<>")
            out.insert(t);
    }
    return out;
}

TEST(MessagesTable, EveryTextTheToolShowsHasItsRowAndEveryRowIsShown) {
    const readme_test::ScanResult code =
        readme_test::ScanSources(kRoot, {"serial", "link", "transactions", "pages", "app", "ui"});
    const std::set<ShownText> table = readme_test::ReadTable(kRoot / "README.md", "Messages");

    std::string unreadable;
    for (const std::string& call : code.unreadable)
        unreadable += "  " + call + "\n";
    EXPECT_TRUE(code.unreadable.empty()) << "texts the check cannot read:\n" << unreadable;
    EXPECT_TRUE(Without(code.texts, table).empty())
        << "texts the tool shows that README.md's Messages table lacks:\n"
        << Listed(Without(code.texts, table));
    EXPECT_TRUE(Without(table, code.texts).empty())
        << "rows of README.md's Messages table that no code shows:\n"
        << Listed(Without(table, code.texts));
    // The scan itself works: texts of every layer are found.
    EXPECT_EQ(code.texts.count({"\"Comm.ERR\"", " Serial Port not connected "}), 1u);
    EXPECT_EQ(code.texts.count({"status bar 0", "ERROR SEQ = <>"}), 1u);
    EXPECT_EQ(code.texts.count({"\"Camera Adjust\"", "オープンエラー ErrorCode = <>."}), 1u);
}

TEST(MessagesTable, PlaceholdersCompareWhateverTheyAreCalled) {
    EXPECT_EQ(readme_test::Normalised("COM<n> - <rate>bps"), "COM<> - <>bps");
    EXPECT_EQ(readme_test::Normalised("<a><b>"), "<>");
}

// Every line the tool can write on the terminal has its row under "Terminal lines", and every
// row is a line it writes. A part made at run time is written <like this> in the row.
TEST(TerminalTable, EveryLineTheToolWritesHasItsRowAndEveryRowIsWritten) {
    const std::set<std::string> code = readme_test::ScanTerminalLines(
        kRoot, {"serial", "link", "datfile", "transactions", "pages", "app"});
    const std::set<std::string> table =
        readme_test::ReadLineTable(kRoot / "README.md", "Terminal lines");
    std::string missing;
    for (const std::string& line : code) {
        if (table.count(line) == 0)
            missing += "  | `" + line + "` | ... |\n";
    }
    std::string extra;
    for (const std::string& row : table) {
        if (code.count(row) == 0)
            extra += "  " + row + "\n";
    }
    EXPECT_TRUE(missing.empty()) << "lines the tool writes that README.md's Terminal lines lack:\n"
                                 << missing;
    EXPECT_TRUE(extra.empty()) << "rows of README.md's Terminal lines that no code writes:\n"
                               << extra;
    // The scan itself works: lines of the port, the link and the copies are found.
    EXPECT_EQ(code.count("cannot open <>: <>"), 1u);
    EXPECT_EQ(code.count("giving up: no camera answered on <> or <>"), 1u);
    EXPECT_EQ(code.count("Camera->PC: <>"), 1u);
}

}  // namespace
