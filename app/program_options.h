// The programs' command line: the ports, the line trace, --help and --version. It is read before Qt
// starts, so a mistyped option or a question for the usage needs no display.
#pragma once

#include <string>
#include <vector>

#include "serial/port_devices.h"

namespace app {

// What the command line asks of a program that starts its window.
struct ProgramOptions {
    // Devices of COM1 and COM2 given on the command line; empty: CAMADJ_COM1/2 or the default.
    std::string com1;
    std::string com2;
    // The line trace's file (--trace); empty: CAMADJ_TRACE, or no trace.
    std::string trace;
    // Add to the trace's file rather than begin it anew (--trace-append).
    bool trace_append = false;
};

struct CommandLine {
    enum class Action {
        kStart,  // build the window with `options`
        kPrint,  // print `text` on standard output and end (exit status 0)
        kFail,   // print `text`, one line, and the synopsis on standard error (exit status 2)
    };
    Action action = Action::kStart;
    ProgramOptions options;
    std::string text;
};

// Reads the arguments after the program's name, left to right: the first mistake, --help or
// --version decides. `program` is the program's name as built (camadjust-adjust).
CommandLine ParseCommandLine(const std::string& program, const std::vector<std::string>& arguments);

// The two lines that show how the program is called, from the table of options.
std::string Synopsis(const std::string& program);
// The whole usage for --help: the synopsis, the programs, one option a line, the ports.
std::string Usage(const std::string& program);

// The devices of COM1 and COM2: the command line's, else CAMADJ_COM1 and CAMADJ_COM2 (unset or
// empty: the port's default). The one place the programs read the ports from the environment.
serial::PortDevices PortDevicesFor(const ProgramOptions& options);

}  // namespace app
