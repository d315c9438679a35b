// The table of options, the parser that reads it and the usage it prints. A new option is one
// row of kOptions (and, when it takes a value, one field of ProgramOptions).
#include "app/program_options.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "camadjust/version.h"

namespace app {

namespace {

// One row of the table. Find matches an argument against name or alias, and value_name decides
// whether the parser takes a value and on which synopsis line the option appears. apply receives
// that value, which is empty for a flag.
struct Option {
    const char* name;        // "--com1"
    const char* alias;       // a short form ("-h"), or nullptr
    const char* value_name;  // "PATH" for an option that takes a value; nullptr for a flag
    const char* help;
    // Does what the option asks; returns what is wrong with it, or nothing.
    std::string (*apply)(CommandLine& line, const std::string& program, const std::string& value);
};

// Makes the line a kPrint answer and reports no error. ParseCommandLine returns such a line right
// after apply, so no later argument is read.
std::string Print(CommandLine& line, std::string text) {
    line.action = CommandLine::Action::kPrint;
    line.text = std::move(text);
    return {};
}

// Synopsis and Usage list the options in this order. The value rows only store what they get, so
// an option given twice keeps its last value.
const Option kOptions[] = {
    {"--com1", nullptr, "PATH", "device of COM1, in place of CAMADJ_COM1; auto: see below",
     [](CommandLine& line, const std::string&, const std::string& value) {
         line.options.com1 = value;
         return std::string();
     }},
    {"--com2", nullptr, "PATH", "device of COM2, in place of CAMADJ_COM2",
     [](CommandLine& line, const std::string&, const std::string& value) {
         line.options.com2 = value;
         return std::string();
     }},
    {"--trace", nullptr, "FILE", "write every byte on the line to FILE, timed and explained",
     [](CommandLine& line, const std::string&, const std::string& value) {
         line.options.trace = value;
         return std::string();
     }},
    {"--trace-append", nullptr, nullptr,
     "add to the trace's file, keeping earlier runs, rather than begin it anew",
     [](CommandLine& line, const std::string&, const std::string&) {
         line.options.trace_append = true;
         return std::string();
     }},
    {"--help", "-h", nullptr, "print this usage and end",
     [](CommandLine& line, const std::string& program, const std::string&) {
         return Print(line, Usage(program));
     }},
    {"--version", nullptr, nullptr, "print the program's name and version and end",
     [](CommandLine& line, const std::string& program, const std::string&) {
         return Print(line, program + " " + camadjust::kVersion + "\n");
     }},
};

// Whole-word match only: there are no abbreviations and no bundled short forms, so '--com' or
// '-hv' is unknown.
const Option* Find(const std::string& name) {
    for (const Option& option : kOptions) {
        if (name == option.name || (option.alias != nullptr && name == option.alias))
            return &option;
    }
    return nullptr;
}

// Starts from a new CommandLine, so options read before the mistake are dropped.
CommandLine Fail(std::string text) {
    CommandLine line;
    line.action = CommandLine::Action::kFail;
    line.text = std::move(text);
    return line;
}

constexpr const char* kAbout =
    R"(The service and adjustment tool for a CCD video camera on a serial port
(9600 bit/s, 8N1, RTS/CTS handshake). One program per window layout:
  camadjust          Application: Menu1, Menu2
  camadjust-adjust   Adjust: Data Write, Adjust (a service code reveals Debug, CCD Defect)
  camadjust-debug    Debug: every tab but RAM Display
  camadjust-all      every tab
)";

// Ends on an indent with no newline: Usage appends the README's path and the final newline right
// after it.
constexpr const char* kPorts =
    R"(
Ports: COM1 is tried first, COM2 after about 3 s; without an answer the tool gives up
after about 6 s. What the tool connected to, and why a port failed, is written to
standard error.
  CAMADJ_COM1   device of COM1 (unset or empty: /dev/ttyS0), e.g. /dev/ttyUSB0, or auto
  CAMADJ_COM2   device of COM2 (unset or empty: /dev/ttyS1)
  CAMADJ_TRACE  file of the line trace, as --trace FILE (one line per event; beyond
                8 MiB the older half moves to FILE.1; follow it with tail -F FILE)
  CAMADJ_TRACE_APPEND  set to 1: as --trace-append
The command line takes precedence over the variables. COM1 auto: before the window
opens, each USB serial adapter (/dev/serial/by-id/*, then /dev/ttyUSB* and /dev/ttyACM*
not reached through them; never /dev/ttyS*) is asked who is there for about 0.5 s, and
COM1 is the first a camera answers on; standard error says which, and why the others were
not. The desktop menu's entries start with auto. Examples:
  camadjust auto
  camadjust /dev/ttyUSB0
  camadjust-adjust --com1 /dev/serial/by-id/usb-...-port0 --com2 /dev/ttyUSB1
  CAMADJ_COM1=/dev/ttyUSB0 camadjust

The virtual camera: camsim --help.
README (connecting a real camera, every message explained):
  )";

// An installed program points at the README installed with it (CAMADJUST_README_INSTALLED,
// relative to the program's folder, so any PREFIX works); a program run from the build, at the
// source tree's.
std::string ReadmePath() {
    std::error_code error;
    // /proc/self/exe links to the running program. If it can't be read, or no regular file lies at
    // the installed path, the source tree's README is named instead.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path installed =
            (self.parent_path() / CAMADJUST_README_INSTALLED).lexically_normal();
        if (std::filesystem::is_regular_file(installed, error))
            return installed.string();
    }
    return CAMADJUST_README;
}

}  // namespace

// Value options go in brackets on the first line, and flags go on the second, joined by ' | '.
// With program camadjust the result is 'Usage: camadjust [--com1 PATH] [--com2 PATH] [--trace
// FILE] [DEVICE]' and '       camadjust --trace-append | --help | --version'.
std::string Synopsis(const std::string& program) {
    std::string starts = "Usage: " + program;
    std::string ends = "       " + program;
    const char* separator = " ";
    for (const Option& option : kOptions) {
        if (option.value_name != nullptr) {
            starts += std::string(" [") + option.name + " " + option.value_name + "]";
        } else {
            ends += separator + std::string(option.name);
            separator = " | ";
        }
    }
    return starts + " [DEVICE]\n" + ends + "\n";
}

std::string Usage(const std::string& program) {
    std::string options = "\nOptions:\n";
    for (const Option& option : kOptions) {
        std::string shown = option.alias != nullptr ? std::string(option.alias) + ", " + option.name
                                                    : std::string(option.name);
        if (option.value_name != nullptr)
            shown += std::string(" ") + option.value_name;
        // Pads each entry to 16 columns so the help texts line up, always keeping two spaces. '-h,
        // --help' (10) and '--trace-append' (14) both become 16, while an entry of 15 would become
        // 17.
        shown.resize(std::max<std::size_t>(shown.size() + 2, 16), ' ');
        options += "  " + shown + option.help + "\n";
    }
    // Written by hand to the same 16 columns, since DEVICE is not a row of the table.
    options += "  DEVICE          a device given alone is COM1 (as --com1 DEVICE)\n";
    return Synopsis(program) + "\n" + kAbout + options + kPorts + ReadmePath() + "\n";
}

CommandLine ParseCommandLine(const std::string& program,
                             const std::vector<std::string>& arguments) {
    CommandLine line;
    bool options_end = false;
    std::string device;  // given alone: COM1
    for (auto next = arguments.begin(); next != arguments.end(); ++next) {
        const std::string& argument = *next;
        // Only the first '--' ends the options; any later '--' counts as a device.
        if (!options_end && argument == "--") {
            options_end = true;
            continue;
        }
        // A device is anything after '--', anything not starting with '-', or a lone '-'. An empty
        // one fails, and so does a second device.
        if (options_end || argument.size() < 2 || argument[0] != '-') {
            if (argument.empty())
                return Fail("an empty argument where a device was expected");
            if (!device.empty())
                return Fail("unexpected argument '" + argument +
                            "' (one device at most; it is COM1)");
            device = argument;
            continue;
        }
        // Only a long option splits, at its first '=': '--trace=a=b' gives name '--trace' and
        // value 'a=b'. A short form such as '-h=x' is looked up whole and is unknown.
        const std::size_t equals =
            argument.rfind("--", 0) == 0 ? argument.find('=') : argument.npos;
        const std::string name = argument.substr(0, equals);
        const Option* option = Find(name);
        if (option == nullptr)
            return Fail("unknown option '" + name + "'");
        std::string value;
        if (option->value_name == nullptr) {
            if (equals != argument.npos)
                return Fail("option '" + name + "' takes no value");
        } else if (equals != argument.npos) {
            value = argument.substr(equals + 1);
        } else if (std::next(next) != arguments.end()) {
            value = *++next;
        }
        // An empty value fails however it came, as '--com1=' or '--com1' last, with "option
        // '--com1' needs a PATH".
        if (option->value_name != nullptr && value.empty())
            return Fail("option '" + name + "' needs a " + option->value_name);
        if (std::string wrong = option->apply(line, program, value); !wrong.empty())
            return Fail(std::move(wrong));
        // --help and --version answer at once: a mistake before them still fails, and one after
        // them is never read.
        if (line.action != CommandLine::Action::kStart)
            return line;
    }
    // Checked after the loop, so '/dev/ttyUSB0 --com1 X' and '--com1 X /dev/ttyUSB0' both fail.
    // Only the command line is compared here, not CAMADJ_COM1.
    if (!device.empty() && !line.options.com1.empty())
        return Fail("two devices for COM1: '" + line.options.com1 + "' and '" + device + "'");
    if (!device.empty())
        line.options.com1 = device;
    return line;
}

serial::PortDevices PortDevicesFor(const ProgramOptions& options) {
    serial::PortDevices devices;
    // The command line's device wins, then the variable; when neither is set, Set gets an empty
    // string. An empty option counts as not given.
    const auto device = [](const std::string& given, const char* variable) {
        const char* value = std::getenv(variable);
        return !given.empty() ? given : value != nullptr ? std::string(value) : std::string();
    };
    devices.Set(1, device(options.com1, "CAMADJ_COM1"));
    devices.Set(2, device(options.com2, "CAMADJ_COM2"));
    return devices;
}

}  // namespace app
