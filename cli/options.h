// camadjust-cli's command line: the command, its files and the options, read the way
// getopt_long reads them (options anywhere, --name=value or --name value, -o FILE or -oFILE,
// "--" ends the options).
#pragma once

#include <string>
#include <vector>

namespace cli {

// Exit statuses, documented in --help, the manual page and the README.
enum ExitStatus : int {
    kExitDone = 0,
    kExitProblems = 1,  // the camera refused, verify found differences, check found problems
    kExitUsage = 2,
    kExitNoCamera = 3,  // no port, or no camera answering on it
    kExitFileError = 4,
};

struct Options {
    std::string command;            // identify, read, write, verify, station, dat, trace
    std::vector<std::string> args;  // after the command: dat's or trace's subcommand, files
    std::string port;               // empty: COM1's device, as the window
    std::string eeprom;             // empty, "dsp" or "mpu"
    std::string output;             // -o
    std::string block;              // empty, "7F", "FF" or "1FF"
    bool lines = false;
    bool verify = false;
    long count = 0;       // station: cameras to serve; 0 without end
    bool serial = false;  // station: each camera's serial number from standard input
    bool json = false;
    std::string log;
    std::string trace;  // --trace FILE
    bool trace_append = false;
    bool help = false;
    bool version = false;
};

// Reads and checks the arguments after the program's name. Empty when they make a command
// (or ask for --help or --version), otherwise what is wrong, in one line.
std::string ParseOptions(const std::vector<std::string>& args, Options& out);

// The exit statuses of every command and every way a run ends, as --help, the manual page
// and the README list them.
struct ExitStatusRow {
    std::string status;   // "0", or several: "129, 130, 143"
    std::string meaning;  // one paragraph
};
const std::vector<ExitStatusRow>& ExitStatuses();
// Them as --help lists them.
std::string ExitStatusList();

// The whole --help text.
std::string Usage();
// Its list of options, one row of the option table each.
std::string OptionList();

}  // namespace cli
