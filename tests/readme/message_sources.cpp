// A small reader of our own sources, enough for the calls that show texts: comments are
// dropped, string literals and named string constants are read, calls are split into their
// arguments. It knows nothing of C++ beyond that, and says so when it cannot read a text.
#include "tests/readme/message_sources.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace readme_test {

namespace fs = std::filesystem;

namespace {

// The calls that show a text. Boxes: text, then title. Status bar: panel, then text. An
// exception (the port component's, or a standard one made with a text): its message, shown in
// the standard error box.
enum class Sink { kBox, kStatus, kErrorBox };
const std::map<std::string, Sink> kSinks = {
    {"ShowMessage", Sink::kBox},       {"ShowGiveUp", Sink::kBox},
    {"Message", Sink::kBox},           {"Confirm", Sink::kBox},
    {"SetStatusPanel", Sink::kStatus}, {"SetPanelText", Sink::kStatus},
    {"ECommError", Sink::kErrorBox},   {"runtime_error", Sink::kErrorBox},
    {"logic_error", Sink::kErrorBox},
};
// Calls that only change how a text is held; the text is their first argument.
const std::set<std::string> kWrappers = {"QStringLiteral", "fromUtf8", "fromLatin1",
                                         "fromUtf16",      "QString",  "string",
                                         "FromLink",       "tr",       "QLatin1String"};
// The standard error box's title; it adds a full stop when the message's last character
// sorts after '.'.
constexpr const char* kErrorBoxTitle = "\"Camera Adjust\"";
// Files that pass on texts made elsewhere (the window's implementation of the link's and the
// pages' ShowMessage): their calls with texts in variables are checked where the texts are made.
const std::set<std::string> kForwarders = {"app/tvamof.cpp", "link/link_ui.h"};
constexpr const char* kPlaceholder = "<>";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Comments and raw strings become blanks (line breaks kept, so positions keep their line
// numbers); a raw string is read as a text made at run time.
std::string WithoutComments(const std::string& s) {
    std::string out = s;
    auto blank = [&out](std::size_t from, std::size_t to) {
        for (std::size_t j = from; j < to && j < out.size(); ++j) {
            if (out[j] != '\n')
                out[j] = ' ';
        }
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 2, "R\"") == 0 &&
            (i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1])))) {
            const std::size_t open = s.find('(', i);
            const std::string end = ")" + s.substr(i + 2, open - i - 2) + "\"";
            const std::size_t last = s.find(end, open) + end.size();
            blank(i, last);
            i = last - 1;
        } else if (s[i] == '"' || s[i] == '\'') {
            const char quote = s[i];
            for (++i; i < s.size() && s[i] != quote; ++i) {
                if (s[i] == '\\')
                    ++i;
            }
        } else if (s.compare(i, 2, "//") == 0) {
            const std::size_t end = s.find('\n', i);
            blank(i, end);
            i = end == std::string::npos ? s.size() : end;
        } else if (s.compare(i, 2, "/*") == 0) {
            const std::size_t end = s.find("*/", i + 2) + 2;
            blank(i, end);
            i = end - 1;
        }
    }
    return out;
}

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The closing quote of the string or character literal opened at `open` (escapes skipped).
std::size_t LiteralEnd(const std::string& s, std::size_t open) {
    std::size_t i = open + 1;
    for (; i < s.size() && s[i] != s[open]; ++i) {
        if (s[i] == '\\')
            ++i;
    }
    return i;
}

// The end of the bracket opened at `open`, skipping string and character literals.
std::size_t Closing(const std::string& s, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            i = LiteralEnd(s, i);
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if ((c == ')' || c == ']' || c == '}') && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

// `s` split at the separator where it stands outside brackets and literals.
std::vector<std::string> SplitTop(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            i = LiteralEnd(s, i);
        } else if (c == '(' || c == '[' || c == '{') {
            i = Closing(s, i);
            if (i == std::string::npos)
                break;
        } else if (c == separator) {
            parts.push_back(Trimmed(s.substr(start, i - start)));
            start = i + 1;
        }
    }
    parts.push_back(Trimmed(s.substr(start)));
    return parts;
}

// Adjacent literals ("a" "b", u8"c") as one text, escapes resolved.
bool ReadLiterals(const std::string& s, std::string& text) {
    static const std::regex kLiterals(R"re(^(?:(?:u8|u|U|L)?"(?:[^"\\]|\\.)*"\s*)+$)re");
    if (!std::regex_match(s, kLiterals))
        return false;
    text.clear();
    bool inside = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') {
            inside = !inside;
        } else if (inside && s[i] == '\\') {
            const char e = s[++i];
            text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else if (inside) {
            text += s[i];
        }
    }
    return true;
}

struct SourceFile {
    std::string code;  // without comments
    std::map<std::string, std::string> constants;
    std::vector<std::string> includes;
};

class Scanner {
  public:
    Scanner(const fs::path& root, const std::vector<std::string>& folders) {
        static const std::regex kConstant(
            R"re((?:constexpr|const)\b[^;{}()=]*?\b(\w+)\s*(?:\[\s*\])?\s*=\s*((?:(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*"\s*)+);)re");
        static const std::regex kInclude(R"re(#include\s+"([^"]+)")re");
        for (const std::string& folder : folders) {
            for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
                const std::string ext = entry.path().extension().string();
                if (ext != ".h" && ext != ".cpp")
                    continue;
                SourceFile file;
                file.code = WithoutComments(ReadFile(entry.path()));
                for (std::sregex_iterator m(file.code.begin(), file.code.end(), kConstant), end;
                     m != end; ++m) {
                    ReadLiterals(Trimmed((*m)[2]), file.constants[(*m)[1]]);
                }
                for (std::sregex_iterator m(file.code.begin(), file.code.end(), kInclude), end;
                     m != end; ++m) {
                    file.includes.push_back((*m)[1]);
                }
                files_[fs::relative(entry.path(), root).generic_string()] = std::move(file);
            }
        }
    }

    ScanResult Scan() {
        ScanResult result;
        ForEachCall([&](const std::string& callee, const std::string& file,
                        const std::vector<std::string>& args, const std::string& where) {
            if (const auto sink = kSinks.find(callee); sink != kSinks.end())
                Record(sink->second, file, args, where, result);
        });
        return result;
    }

    // The first argument of every call of a terminal sink, the sink's prefix before it. A
    // call that passes on a line made elsewhere (the prefix and a variable) is skipped.
    std::set<std::string> ScanLines() {
        static const std::map<std::string, std::string> kLineSinks = {{"Diagnostic", ""},
                                                                      {"Diagnose", ""},
                                                                      {"diagnostic", ""},
                                                                      {"GiveUp", "giving up: "},
                                                                      {"Fail", ""}};
        std::set<std::string> lines;
        ForEachCall([&](const std::string& callee, const std::string& file,
                        const std::vector<std::string>& args, const std::string&) {
            const auto sink = kLineSinks.find(callee);
            if (sink == kLineSinks.end())
                return;
            const std::string text = args.empty() ? kPlaceholder : Pattern(args[0], file);
            bool forwarded = text == kPlaceholder;
            for (const auto& [name, prefix] : kLineSinks)
                forwarded = forwarded || text == prefix + kPlaceholder;
            if (!forwarded)
                lines.insert(sink->second + text);
        });
        return lines;
    }

  private:
    // Every call in the sources that is not a declaration: the callee, the file, the
    // arguments split at their commas, and where it stands ("file:line: call").
    template <class OnCall>
    void ForEachCall(OnCall on_call) const {
        static const std::regex kCall(R"re(\b(\w+)\s*\()re");
        static const std::regex kDeclaration(
            R"re((?:void|bool|int|QString|CommandLine)\s+(?:\w+::)*$)re");
        for (const auto& [name, file] : files_) {
            const std::string& s = file.code;
            for (std::sregex_iterator m(s.begin(), s.end(), kCall), end; m != end; ++m) {
                const std::size_t at = static_cast<std::size_t>(m->position());
                const std::string before = s.substr(at < 60 ? 0 : at - 60, at < 60 ? at : 60);
                if (std::regex_search(before, kDeclaration))
                    continue;
                const std::size_t open = at + m->length() - 1;
                const std::size_t close = Closing(s, open);
                if (close == std::string::npos)
                    continue;
                const auto args = SplitTop(s.substr(open + 1, close - open - 1), ',');
                const std::string where =
                    name + ":" + std::to_string(1 + std::count(s.begin(), s.begin() + at, '\n')) +
                    ": " + s.substr(at, std::min<std::size_t>(close - at + 1, 100));
                on_call((*m)[1].str(), name, args, where);
            }
        }
    }

    void Record(Sink sink, const std::string& file, const std::vector<std::string>& args,
                const std::string& where, ScanResult& result) {
        const bool forwarder = kForwarders.count(file) != 0;
        if (sink == Sink::kStatus) {
            if (args.size() < 2 || args[0].empty() ||
                args[0].find_first_not_of("0123456789") != std::string::npos) {
                if (!forwarder)
                    result.unreadable.push_back(where);
                return;
            }
            const std::string text = Pattern(args[1], file);
            if (text != kPlaceholder)  // a value on show (hex echo, identification)
                result.texts.insert({"status bar " + args[0], text});
            return;
        }
        const std::string text = args.empty() ? kPlaceholder : Pattern(args[0], file);
        if (sink == Sink::kErrorBox) {
            const bool full_stop = !text.empty() && static_cast<unsigned char>(text.back()) > '.';
            result.texts.insert({kErrorBoxTitle, full_stop ? text + "." : text});
            return;
        }
        const std::string title = args.size() < 2 ? kPlaceholder : Pattern(args[1], file);
        if (text.find(kPlaceholder) == 0 || title.find(kPlaceholder) != std::string::npos) {
            if (!forwarder)
                result.unreadable.push_back(where);
            return;
        }
        result.texts.insert({"\"" + title + "\"", text});
    }

    // The text an expression makes, with "<>" for what it computes.
    std::string Pattern(const std::string& expression, const std::string& file) {
        static const std::regex kCallExpr(R"re(^([\w:]+)\s*\(([\s\S]*)\)$)re");
        static const std::regex kName(R"re(^[\w:.>\-]+$)re");
        static const std::regex kConversion(R"re(%[-+ #0]*\d*(?:\.\d+)?[a-zA-Z]+)re");
        std::string out;
        for (const std::string& operand : SplitTop(expression, '+')) {
            std::string text;
            std::smatch m;
            if (ReadLiterals(operand, text)) {
                out += text;
            } else if (std::regex_match(operand, m, kCallExpr)) {
                const std::string callee = LastPart(m[1]);
                const std::string inner = Pattern(SplitTop(m[2], ',')[0], file);
                if (kWrappers.count(callee) != 0) {
                    out += inner;
                } else if (inner.find('%') != std::string::npos) {
                    out += std::regex_replace(inner, kConversion, kPlaceholder);  // a format
                } else {
                    out += kPlaceholder;
                }
            } else if (std::regex_match(operand, kName) &&
                       Constant(LastPart(operand), file, text)) {
                out += text;
            } else {
                out += kPlaceholder;
            }
        }
        return Normalised(out);
    }

    static std::string LastPart(const std::string& name) {
        const std::size_t cut = name.find_last_of(":.>");
        return cut == std::string::npos ? name : name.substr(cut + 1);
    }

    // A named constant seen from `file`: its own, then those of the headers it includes.
    bool Constant(const std::string& name, const std::string& file, std::string& text) {
        std::set<std::string> seen;
        std::vector<std::string> queue = {file};
        while (!queue.empty()) {
            const std::string next = queue.back();
            queue.pop_back();
            const auto f = files_.find(next);
            if (!seen.insert(next).second || f == files_.end())
                continue;
            if (const auto c = f->second.constants.find(name); c != f->second.constants.end()) {
                text = c->second;
                return true;
            }
            queue.insert(queue.end(), f->second.includes.begin(), f->second.includes.end());
        }
        return false;
    }

    std::map<std::string, SourceFile> files_;
};

}  // namespace

std::string Normalised(const std::string& text) {
    static const std::regex kPlaceholders(R"re((?:<[^<>]*>)+)re");
    return std::regex_replace(text, kPlaceholders, kPlaceholder);
}

ScanResult ScanSources(const fs::path& root, const std::vector<std::string>& folders) {
    return Scanner(root, folders).Scan();
}

std::set<std::string> ScanTerminalLines(const fs::path& root,
                                        const std::vector<std::string>& folders) {
    return Scanner(root, folders).ScanLines();
}

namespace {

struct TableRow {
    std::string line;
    std::vector<std::string> cells;
};

// The rows of the table under the heading `heading` of a Markdown file, split into cells.
std::vector<TableRow> TableRows(const fs::path& markdown, const std::string& heading) {
    static const std::regex kHeading(R"re(^#+\s+(.*)$)re");
    std::istringstream in(ReadFile(markdown));
    std::vector<TableRow> rows;
    bool in_section = false;
    bool in_rows = false;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, kHeading)) {
            in_section = m[1] == heading;
            continue;
        }
        if (!in_section || line.rfind('|', 0) != 0) {
            in_rows = false;
            continue;
        }
        if (line.rfind("|---", 0) == 0 || line.rfind("| ---", 0) == 0) {
            in_rows = true;  // the rows follow the header's separator
            continue;
        }
        if (!in_rows)
            continue;
        TableRow row{line, {}};  // Markdown, not C++: a plain split
        std::istringstream cells(line.substr(1));
        for (std::string cell; std::getline(cells, cell, '|');)
            row.cells.push_back(Trimmed(cell));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

std::set<std::string> ReadLineTable(const fs::path& markdown, const std::string& heading) {
    static const std::regex kCode(R"re(^`([^`]+)`)re");
    std::set<std::string> rows;
    for (const TableRow& row : TableRows(markdown, heading)) {
        std::smatch code;
        if (row.cells.empty() || !std::regex_search(row.cells[0], code, kCode))
            throw std::runtime_error("a row without a line in `backticks`: " + row.line);
        rows.insert(Normalised(code[1]));
    }
    return rows;
}

std::set<ShownText> ReadTable(const fs::path& markdown, const std::string& heading) {
    static const std::regex kQuoted(R"re(`"([\s\S]*)"`)re");
    static const std::regex kPanel(R"re(status bar (\d))re");
    std::set<ShownText> rows;
    for (const TableRow& row : TableRows(markdown, heading)) {
        const std::vector<std::string>& cells = row.cells;
        std::smatch where;
        std::smatch text;
        if (cells.size() < 2 || !std::regex_search(cells[1], text, kQuoted))
            throw std::runtime_error("a row without a text in `\"...\"`: " + row.line);
        if (std::regex_search(cells[0], where, kQuoted)) {
            rows.insert({"\"" + where[1].str() + "\"", Normalised(text[1])});
        } else if (std::regex_search(cells[0], where, kPanel)) {
            rows.insert({"status bar " + where[1].str(), Normalised(text[1])});
        } else {
            throw std::runtime_error("a row without `\"Title\"` or status bar N: " + row.line);
        }
    }
    return rows;
}

}  // namespace readme_test
