// The manual pages against what the programs say of themselves: every option --help names is
// an item of the page's OPTIONS and every such item is an option --help names; the same for
// the environment variables; the header carries a date and the version; the sections stand
// in the order of man-pages(7).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_options.h"
#include "camadjust/version.h"
#include "cli/file_image.h"
#include "cli/options.h"
#include "sim/camsim_options.h"

namespace {

const std::filesystem::path kPages = std::filesystem::path(CAMADJUST_SOURCE_DIR) / "docs/man";

// The page's text with roff's escaped hyphens plain.
std::string ReadPage(const std::string& name) {
    std::ifstream in(kPages / name);
    std::ostringstream out;
    out << in.rdbuf();
    return std::regex_replace(out.str(), std::regex(R"(\\-)"), "-");
}

// The lines of a section (.SH NAME up to the next .SH).
std::vector<std::string> Section(const std::string& page, const std::string& name) {
    std::vector<std::string> lines;
    std::istringstream in(page);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH ", 0) == 0) {
            inside = line == ".SH " + name || line == ".SH \"" + name + "\"";
            continue;
        }
        if (inside)
            lines.push_back(line);
    }
    return lines;
}

// The first word matching `pattern` on each item's tag line (the line after .TP).
std::set<std::string> Items(const std::vector<std::string>& lines, const std::regex& pattern) {
    std::set<std::string> found;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch m;
        if (lines[i] == ".TP" && std::regex_search(lines[i + 1], m, pattern))
            found.insert(m[0]);
    }
    return found;
}

std::set<std::string> AllOf(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (std::sregex_iterator m(text.begin(), text.end(), pattern), end; m != end; ++m)
        found.insert((*m)[0]);
    return found;
}

const std::regex kOption(R"(--[a-z][a-z0-9-]*)");
const std::regex kListedOption(R"((?:^|\n) +(?:-[a-zA-Z], )?--[a-z][a-z0-9-]*)");
const std::regex kVariable(R"(CAMADJ_[A-Z0-9]+)");

struct Program {
    const char* page;
    std::string help;
};

std::vector<Program> Programs() {
    return {{"camadjust.1", app::Usage("camadjust")},
            {"camadjust-cli.1", cli::Usage()},
            {"camsim.1", sim::CamsimUsage()}};
}

TEST(ManualPages, DocumentEveryOptionAndVariableTheHelpNamesAndNoOther) {
    for (const Program& p : Programs()) {
        SCOPED_TRACE(p.page);
        const std::string page = ReadPage(p.page);
        // The options --help lists, one a line, not those its prose names of other programs.
        std::set<std::string> help_options;
        for (const std::string& listed : AllOf(p.help, kListedOption))
            help_options.insert(listed.substr(listed.find("--")));
        help_options.erase("--help");
        std::set<std::string> page_options = Items(Section(page, "OPTIONS"), kOption);
        page_options.erase("--help");
        EXPECT_EQ(page_options, help_options) << "OPTIONS of " << p.page << " and --help";
        EXPECT_EQ(Items(Section(page, "ENVIRONMENT"), kVariable), AllOf(p.help, kVariable))
            << "ENVIRONMENT of " << p.page << " and --help";
    }
}

TEST(ManualPages, HeaderHasDateAndVersionAndSectionsStandInOrder) {
    const std::vector<std::string> order = {
        "NAME",        "SYNOPSIS",     "CONFIGURATION", "DESCRIPTION", "COMMANDS", "OPTIONS",
        "EXIT STATUS", "RETURN VALUE", "ERRORS",        "ENVIRONMENT", "FILES",    "ATTRIBUTES",
        "VERSIONS",    "STANDARDS",    "HISTORY",       "NOTES",       "CAVEATS",  "BUGS",
        "EXAMPLES",    "AUTHORS",      "SEE ALSO"};
    const std::regex header(
        R"re(^\.TH [A-Z-]+ 1 \d{4}-\d{2}-\d{2} "camadjust ([^"]+)" "User Commands"\n)re");
    for (const auto& entry : std::filesystem::directory_iterator(kPages)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string page = ReadPage(name);
        if (page.rfind(".so ", 0) == 0)
            continue;  // the other window programs' pages are camadjust(1)
        std::smatch m;
        ASSERT_TRUE(std::regex_search(page, m, header)) << page.substr(0, page.find('\n'));
        EXPECT_EQ(m[1], camadjust::kVersion);
        std::size_t last = 0;
        std::istringstream in(page);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(".SH ", 0) != 0)
                continue;
            const auto at = std::find(order.begin(), order.end(), line.substr(4));
            ASSERT_NE(at, order.end()) << "a section man-pages(7) does not name: " << line;
            const auto index = static_cast<std::size_t>(at - order.begin());
            EXPECT_GE(index, last) << line << " stands after a section that comes later";
            last = index;
        }
        EXPECT_NE(page.find("camadjust-cli"), std::string::npos) << "names camadjust-cli";
    }
}

// Text as the three say it: roff's and Markdown's marks gone, blanks and line ends as one blank.
std::string Plain(std::string text) {
    text = std::regex_replace(text, std::regex(R"(`)"), "");
    return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// camadjust-cli's exit statuses: --help, the manual page's EXIT STATUS and the README's table
// of "Factory line from a script" list the same statuses with the same words.
TEST(ManualPages, ExitStatusesOfTheCliAreTheSameInHelpPageAndReadme) {
    std::vector<std::pair<std::string, std::string>> table;
    for (const cli::ExitStatusRow& row : cli::ExitStatuses())
        table.emplace_back(row.status, Plain(row.meaning));

    std::vector<std::pair<std::string, std::string>> page;
    const std::vector<std::string> lines = Section(ReadPage("camadjust-cli.1"), "EXIT STATUS");
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != ".TP" || lines[i + 1].rfind(".B ", 0) != 0)
            continue;
        std::string meaning;
        for (std::size_t j = i + 2; j < lines.size() && lines[j] != ".TP"; ++j)
            meaning += lines[j] + " ";
        page.emplace_back(lines[i + 1].substr(3), Plain(meaning.substr(0, meaning.size() - 1)));
    }
    EXPECT_EQ(page, table) << "camadjust-cli(1) EXIT STATUS";

    std::ifstream in(std::filesystem::path(CAMADJUST_SOURCE_DIR) / "README.md");
    std::vector<std::pair<std::string, std::string>> readme;
    bool inside = false;
    const std::regex row(R"(^\| ([0-9, ]+) \| (.*) \|$)");
    for (std::string line; std::getline(in, line);) {
        if (line == "| Exit status | Meaning |") {
            inside = true;
        } else if (inside && line.rfind("|", 0) != 0) {
            break;
        } else if (std::smatch m; inside && std::regex_match(line, m, row)) {
            readme.emplace_back(m[1], Plain(m[2]));
        }
    }
    EXPECT_EQ(readme, table) << "README's exit status table";

    const std::string help = Plain(cli::Usage());
    for (const auto& [status, meaning] : table)
        EXPECT_NE(help.find(" " + status + " " + meaning + " "), std::string::npos) << status;
}

// What write and station say of a file that does not fit its block, and their refusal of a
// file naming both EEPROMs, stand in the README and in camadjust-cli(1) as the program says it.
TEST(ManualPages, GiveWhatWriteSaysOfItsFileWordForWord) {
    std::ifstream in(std::filesystem::path(CAMADJUST_SOURCE_DIR) / "README.md");
    std::ostringstream readme;
    readme << in.rdbuf();
    const std::string page =
        std::regex_replace(ReadPage("camadjust-cli.1"), std::regex(R"(\\f[BIRP])"), "");
    for (const char* text : cli::kFileWarnings) {
        EXPECT_NE(readme.str().find(text), std::string::npos) << "README.md lacks: " << text;
        EXPECT_NE(page.find(text), std::string::npos) << "camadjust-cli.1 lacks: " << text;
    }
}

// The README installed with the package is made from the source tree's at build time and
// speaks to someone who installed the package: no build folder, no make targets, no scripts.
TEST(InstalledReadme, HoldsNothingOfTheSourceTree) {
    std::ifstream in(CAMADJUST_INSTALLED_README);
    ASSERT_TRUE(in) << CAMADJUST_INSTALLED_README;
    std::ostringstream text;
    text << in.rdbuf();
    const std::regex source_only(
        R"(build/bin|scripts/|docs/man/|make (run|test|build|install|package|bench|fuzz)|<!--)");
    std::istringstream lines(text.str());
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        EXPECT_FALSE(std::regex_search(line, source_only)) << number << ": " << line;
    }
    for (const char* kept :
         {"## Connect a real camera", "### Terminal lines", "## Messages", "camadjust-cli",
          "man camadjust-cli", "/usr/share/doc/camadjust/copyright"})
        EXPECT_NE(text.str().find(kept), std::string::npos) << kept;
}

}  // namespace
