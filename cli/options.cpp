// The table of camadjust-cli's options, the parser that reads it and the usage's option list.
// A new option is one row of kOptions (and one field of Options).
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <set>

namespace cli {

namespace {

// Which commands take an option: the camera commands all, or the ones named.
constexpr const char* kAnyCameraCommand = "identify read write verify station";

// One row of the option table: ParseOptions finds a row by name or alias and calls apply with the
// value, CheckCommand tests commands against the command given, and OptionList prints name, alias,
// value_name and help.
struct Option {
    const char* name;        // "--output"
    const char* alias;       // the short form ("-o"), or nullptr
    const char* value_name;  // "FILE" for an option that takes a value; nullptr for a flag
    // Takes treats nullptr as any command, and ParseOptions lets only such options be given twice.
    const char* commands;    // the commands that take it, blank-separated; nullptr: any
    const char* help;        // lines after the first are indented under it
    // Stores the option; returns what is wrong with its value, or nothing.
    std::string (*apply)(Options& out, const std::string& value);
};

// An empty value, as in --port=, is refused and leaves the field as it was.
std::string NonEmpty(std::string& field, const std::string& value, const char* missing) {
    if (value.empty())
        return missing;
    field = value;
    return {};
}

// Find searches the rows, and OptionList prints them, in this order.
const Option kOptions[] = {
    {"--port", nullptr, "PATH", kAnyCameraCommand,
     "the camera's serial device (default: COM1's device, as the\n"
     "window: $CAMADJ_COM1, else /dev/ttyS0); opened for this program\n"
     "alone, as the window opens it; auto: the first USB serial\n"
     "adapter (/dev/serial/by-id/*, /dev/ttyUSB*, /dev/ttyACM*) on\n"
     "which a camera answers, each asked for about 0.5 s",
     [](Options& out, const std::string& value) {
         return NonEmpty(out.port, value, "--port needs a device path");
     }},
    {"--eeprom", nullptr, "dsp|mpu", "read write verify station",
     "the DSP EEPROM (device 0C, 256 words in a file) or the MPU EEPROM\n"
     "(device 40, 128 words); write, verify and station default to the\n"
     "one the file's lines name, else dsp",
     [](Options& out, const std::string& value) -> std::string {
         // The match is exact, so DSP or Mpu is refused.
         if (value != "dsp" && value != "mpu")
             return "--eeprom takes dsp or mpu, not '" + value + "'";
         out.eeprom = value;
         return {};
     }},
    {"--output", "-o", "FILE", "read", "the file read writes",
     [](Options& out, const std::string& value) {
         return NonEmpty(out.output, value, "-o needs a file name");
     }},
    {"--block", nullptr, "7F|FF|1FF", "write station",
     "the block's last word address: 128, 256 (default) or 512 words",
     [](Options& out, const std::string& value) -> std::string {
         // Exact strings only: 7f or 0x7F is refused.
         if (value != "7F" && value != "FF" && value != "1FF")
             return "--block takes 7F, FF or 1FF (the last word address), not '" + value + "'";
         out.block = value;
         return {};
     }},
    {"--lines", nullptr, nullptr, "write station",
     "send the file line by line (each line to the EEPROM it names; no\n"
     "reset follows)",
     [](Options& out, const std::string&) {
         out.lines = true;
         return std::string();
     }},
    {"--verify", nullptr, nullptr, "station", "station: read each camera back after writing it",
     [](Options& out, const std::string&) {
         out.verify = true;
         return std::string();
     }},
    {"--count", nullptr, "N", "station", "station: end after N cameras",
     [](Options& out, const std::string& value) -> std::string {
         long n = 0;
         // The whole value must parse: 3x stops early, +3 is refused, a value out of long's range
         // sets ec, and 0 or -2 fail the lower bound.
         const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
         if (ec != std::errc() || end != value.data() + value.size() || n < 1)
             return "--count takes a number of cameras, 1 or more, not '" + value + "'";
         out.count = n;
         return {};
     }},
    {"--serial", nullptr, nullptr, "station",
     "station: before each camera, read its serial number from\n"
     "standard input (a line, as a barcode scanner types it; asked\n"
     "for on a terminal) and log it; the end of input ends the station",
     [](Options& out, const std::string&) {
         out.serial = true;
         return std::string();
     }},
    {"--json", nullptr, nullptr, "identify read write verify station trace",
     "one summary object per camera (per run) on standard output;\n"
     "trace summary: the session as one object",
     [](Options& out, const std::string&) {
         out.json = true;
         return std::string();
     }},
    {"--log", nullptr, "FILE", kAnyCameraCommand, "append one CSV row per operation to FILE",
     [](Options& out, const std::string& value) {
         return NonEmpty(out.log, value, "--log needs a file name");
     }},
    {"--trace", nullptr, "FILE", kAnyCameraCommand,
     "record every byte on the line, timed and described, in FILE, as\n"
     "the window's --trace does (also: $CAMADJ_TRACE)",
     [](Options& out, const std::string& value) {
         return NonEmpty(out.trace, value, "--trace needs a file name");
     }},
    {"--trace-append", nullptr, nullptr, kAnyCameraCommand,
     "add to the trace's file, keeping earlier runs, rather than begin\n"
     "it anew (also: CAMADJ_TRACE_APPEND=1)",
     [](Options& out, const std::string&) {
         out.trace_append = true;
         return std::string();
     }},
    {"--help", "-h", nullptr, nullptr, "this text",
     [](Options& out, const std::string&) {
         out.help = true;
         return std::string();
     }},
    {"--version", "-V", nullptr, nullptr, "the version",
     [](Options& out, const std::string&) {
         out.version = true;
         return std::string();
     }},
};

// A linear search on both spellings, giving nullptr for an unknown name. Only ParseOptions can
// meet that, since the names CheckCommand looks up were found here first.
const Option* Find(const std::string& name) {
    for (const Option& option : kOptions) {
        if (name == option.name || (option.alias != nullptr && name == option.alias))
            return &option;
    }
    return nullptr;
}

// An option as a message names it: by its short form where it has one.
std::string Spelled(const Option& option) {
    return option.alias != nullptr ? option.alias : option.name;
}

bool Takes(const Option& option, const std::string& command) {
    if (option.commands == nullptr)
        return true;
    // Blanks on both sides make the match a whole word: trace is found in the --json list, while a
    // part of a command, such as rea, is not.
    const std::string commands = std::string(" ") + option.commands + " ";
    return commands.find(" " + command + " ") != std::string::npos;
}

// The camera commands and their file count; dat's subcommands and theirs.
const std::map<std::string, std::size_t> kCommands = {
    {"identify", 0}, {"read", 0}, {"write", 1}, {"verify", 1}, {"station", 1}};
// The counts are exact numbers of files after the subcommand: dat diff takes two, no more and no
// fewer.
const std::map<std::string, std::size_t> kDatCommands = {{"show", 1}, {"check", 1}, {"diff", 2}};

// The options given (by name, in the table's spelling), checked against the command.
std::string CheckCommand(const Options& out, const std::set<std::string>& given) {
    // dat takes no option at all, and the one named in the message is the first of the set in
    // string order.
    if (out.command == "dat") {
        if (out.args.empty())
            return "dat needs show, check or diff";
        const auto sub = kDatCommands.find(out.args[0]);
        if (sub == kDatCommands.end())
            return "dat knows show, check and diff, not '" + out.args[0] + "'";
        // args is not empty here, so the subtraction cannot wrap.
        if (out.args.size() - 1 != sub->second)
            return "dat " + sub->first + " takes " + (sub->second == 1 ? "one file" : "two files");
        if (!given.empty())
            return "dat " + sub->first + " takes no " + Spelled(*Find(*given.begin()));
        return {};
    }
    // trace has no row in kCommands, so files is end for it; its branch below returns before files
    // is dereferenced.
    const auto files = kCommands.find(out.command);
    if (files == kCommands.end() && out.command != "trace")
        return "unknown command '" + out.command + "'";
    // Options are checked before the arguments, so trace --log x summary reports the option, not
    // its arguments.
    for (const std::string& name : given) {
        const Option& option = *Find(name);
        if (!Takes(option, out.command))
            return out.command + " takes no " + Spelled(option);
    }
    if (out.command == "trace") {
        if (out.args.empty())
            return "trace needs summary";
        if (out.args[0] != "summary")
            return "trace knows summary, not '" + out.args[0] + "'";
        if (out.args.size() < 2)
            return "trace summary takes one file or more (FILE.1 FILE for a trace that moved)";
        return {};
    }
    // Too few and too many give one message: write with no file says "write takes one file", and
    // with two it adds "('b.dat' is one too many)", naming the last argument.
    if (out.args.size() != files->second) {
        return out.command + (files->second == 0 ? " takes no file" : " takes one file") +
               (out.args.empty() ? "" : " ('" + out.args.back() + "' is one too many)");
    }
    // Only the first broken rule of these three is reported, so --lines with both --block and
    // --eeprom reports the block conflict.
    if (out.command == "read" && (out.eeprom.empty() || out.output.empty()))
        return "read needs --eeprom dsp|mpu and -o FILE";
    if (out.lines && !out.block.empty())
        return "--block and --lines exclude each other";
    if (out.lines && !out.eeprom.empty())
        return "--lines sends each line to the EEPROM it names; --eeprom does not apply";
    return {};
}

}  // namespace

// Each option's first line pads its spellings to column 27, or to two blanks past them when they
// are longer. Its further help lines start with 27 blanks: "  -o, --output FILE" is 19 characters
// and gets 8 blanks before its help.
std::string OptionList() {
    constexpr std::size_t kHelpColumn = 27;
    std::string list;
    for (const Option& option : kOptions) {
        std::string shown = "  ";
        if (option.alias != nullptr)
            shown += std::string(option.alias) + ", ";
        shown += option.name;
        if (option.value_name != nullptr)
            shown += std::string(" ") + option.value_name;
        shown.resize(std::max(shown.size() + 2, kHelpColumn), ' ');
        // The help is split at each newline. A trailing newline adds no empty line, and an empty
        // help would print no line for the option at all.
        for (const char* help = option.help; *help != '\0';) {
            const char* end = std::strchr(help, '\n');
            const std::size_t length = end != nullptr ? end - help : std::strlen(help);
            list += shown + std::string(help, length) + "\n";
            shown.assign(kHelpColumn, ' ');
            help += length + (end != nullptr ? 1 : 0);
        }
    }
    return list;
}

// Options and words may mix in any order. The first word is the command and the rest are its
// arguments, and the options are checked against the command only after all of them are read.
std::string ParseOptions(const std::vector<std::string>& args, Options& out) {
    std::vector<std::string> words;
    std::set<std::string> given;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone '-', an empty argument and everything after "--" are words, not options.
        if (options_ended || a == "-" || a.empty() || a[0] != '-') {
            words.push_back(a);
            continue;
        }
        if (a == "--") {
            options_ended = true;
            continue;
        }
        // --name=value, --name value, -oVALUE, -o VALUE.
        std::string name = a;
        std::string value;
        bool has_value = false;
        // Long options take their value after '=' or as the next argument. Short ones take
        // everything after their first two characters, so -ofile sets file, and -hV is refused as
        // -h with a value.
        if (a.rfind("--", 0) == 0) {
            if (const std::size_t eq = a.find('='); eq != std::string::npos) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
                has_value = true;
            }
        } else {
            name = a.substr(0, 2);
            if (a.size() > 2) {
                value = a.substr(2);
                has_value = true;
            }
        }
        const Option* option = Find(name);
        if (option == nullptr)
            return "unknown option '" + name + "'";
        // When no value is attached, the next argument is taken whatever it is, so -o -x writes to
        // a file named -x.
        if (option->value_name != nullptr) {
            if (!has_value) {
                if (i + 1 >= args.size())
                    return Spelled(*option) + " needs a value";
                value = args[++i];
            }
        } else if (has_value) {
            return std::string(option->name) + " takes no value";
        }
        // given holds the long name, so -o and --output count as one option; --help and --version
        // have no command list and may repeat.
        if (!given.insert(option->name).second && option->commands != nullptr)
            return std::string(option->name) + " given twice";
        // apply runs as each option is read, so earlier options are already stored in out when a
        // later one fails.
        if (std::string error = option->apply(out, value); !error.empty())
            return error;
    }
    // --help or --version skips every check of the command, so even no command at all is accepted.
    if (out.help || out.version)
        return {};
    if (words.empty())
        return "no command given";
    out.command = words[0];
    out.args.assign(words.begin() + 1, words.end());
    given.erase("--help");
    given.erase("--version");
    return CheckCommand(out, given);
}

}  // namespace cli
