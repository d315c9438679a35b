// Parsing and checking camadjust-cli's command line.
#include "cli/options.h"

#include <charconv>
#include <map>
#include <set>

namespace cli {

namespace {

// The options that take a value, and the short forms.
const std::set<std::string> kWithValue = {"--port",  "--eeprom", "--output", "--block",
                                          "--count", "--log",    "--trace"};
const std::set<std::string> kFlags = {"--lines", "--verify", "--json", "--help", "--version"};
const std::map<char, std::string> kShort = {{'o', "--output"}, {'h', "--help"}, {'V', "--version"}};

// Which options each command takes besides --port, --json and --log, and its file count.
struct CommandRule {
    std::set<std::string> options;
    std::size_t files;
};
const std::map<std::string, CommandRule> kCommands = {
    {"identify", {{}, 0}},
    {"read", {{"--eeprom", "--output"}, 0}},
    {"write", {{"--eeprom", "--block", "--lines"}, 1}},
    {"verify", {{"--eeprom"}, 1}},
    {"station", {{"--eeprom", "--block", "--lines", "--verify", "--count"}, 1}},
};
const std::map<std::string, std::size_t> kDatCommands = {{"show", 1}, {"check", 1}, {"diff", 2}};

std::string Set(Options& out, const std::string& name, const std::string& value) {
    if (name == "--port") {
        if (value.empty())
            return "--port needs a device path";
        out.port = value;
    } else if (name == "--eeprom") {
        if (value != "dsp" && value != "mpu")
            return "--eeprom takes dsp or mpu, not '" + value + "'";
        out.eeprom = value;
    } else if (name == "--output") {
        if (value.empty())
            return "-o needs a file name";
        out.output = value;
    } else if (name == "--block") {
        if (value != "7F" && value != "FF" && value != "1FF")
            return "--block takes 7F, FF or 1FF (the last word address), not '" + value + "'";
        out.block = value;
    } else if (name == "--count") {
        long n = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (ec != std::errc() || end != value.data() + value.size() || n < 1)
            return "--count takes a number of cameras, 1 or more, not '" + value + "'";
        out.count = n;
    } else if (name == "--log") {
        if (value.empty())
            return "--log needs a file name";
        out.log = value;
    } else if (name == "--trace") {
        if (value.empty())
            return "--trace needs a file name";
        out.trace = value;
    } else if (name == "--lines") {
        out.lines = true;
    } else if (name == "--verify") {
        out.verify = true;
    } else if (name == "--json") {
        out.json = true;
    } else if (name == "--help") {
        out.help = true;
    } else if (name == "--version") {
        out.version = true;
    }
    return {};
}

// The options given, to check them against the command.
std::string CheckCommand(const Options& out, const std::set<std::string>& given) {
    if (out.command == "dat") {
        if (out.args.empty())
            return "dat needs show, check or diff";
        const auto sub = kDatCommands.find(out.args[0]);
        if (sub == kDatCommands.end())
            return "dat knows show, check and diff, not '" + out.args[0] + "'";
        if (out.args.size() - 1 != sub->second)
            return "dat " + sub->first + " takes " + (sub->second == 1 ? "one file" : "two files");
        if (!given.empty())
            return "dat " + sub->first + " takes no " +
                   (*given.begin() == "--output" ? "-o" : *given.begin());
        return {};
    }
    const auto rule = kCommands.find(out.command);
    if (rule == kCommands.end())
        return "unknown command '" + out.command + "'";
    for (const std::string& name : given) {
        if (name != "--port" && name != "--json" && name != "--log" && name != "--trace" &&
            rule->second.options.count(name) == 0)
            return out.command + " takes no " + (name == "--output" ? "-o" : name);
    }
    if (out.args.size() != rule->second.files) {
        return out.command + (rule->second.files == 0 ? " takes no file" : " takes one file") +
               (out.args.empty() ? "" : " ('" + out.args.back() + "' is one too many)");
    }
    if (out.command == "read" && (out.eeprom.empty() || out.output.empty()))
        return "read needs --eeprom dsp|mpu and -o FILE";
    if (out.lines && !out.block.empty())
        return "--block and --lines exclude each other";
    if (out.lines && !out.eeprom.empty())
        return "--lines sends each line to the EEPROM it names; --eeprom does not apply";
    return {};
}

}  // namespace

std::string ParseOptions(const std::vector<std::string>& args, Options& out) {
    std::vector<std::string> words;
    std::set<std::string> given;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options_ended || a == "-" || a.empty() || a[0] != '-') {
            words.push_back(a);
            continue;
        }
        if (a == "--") {
            options_ended = true;
            continue;
        }
        std::string name = a;
        std::string value;
        bool has_value = false;
        if (a.rfind("--", 0) == 0) {
            if (const std::size_t eq = a.find('='); eq != std::string::npos) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
                has_value = true;
            }
        } else {
            const auto s = kShort.find(a[1]);
            if (s == kShort.end())
                return "unknown option '" + a.substr(0, 2) + "'";
            name = s->second;
            if (a.size() > 2) {
                value = a.substr(2);
                has_value = true;
            }
        }
        if (kWithValue.count(name) != 0) {
            if (!has_value) {
                if (i + 1 >= args.size())
                    return (name == "--output" ? std::string("-o") : name) + " needs a value";
                value = args[++i];
            }
        } else if (kFlags.count(name) != 0) {
            if (has_value)
                return name + " takes no value";
        } else {
            return "unknown option '" + name + "'";
        }
        if (!given.insert(name).second && name != "--help" && name != "--version")
            return name + " given twice";
        if (std::string error = Set(out, name, value); !error.empty())
            return error;
    }
    if (out.help || out.version)
        return {};
    if (words.empty())
        return "no command given";
    out.command = words[0];
    out.args.assign(words.begin() + 1, words.end());
    return CheckCommand(out, given);
}

}  // namespace cli
