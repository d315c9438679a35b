// camadjust-cli: the factory's scripted copies and checks of EEPROM images, and the .dat file
// checks, on the same layers as the window.
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "camadjust/version.h"
#include "cli/camera_commands.h"
#include "cli/dat_commands.h"
#include "cli/options.h"
#include "cli/trace_summary.h"
#include "link/line_trace.h"
#include "link/port_probe.h"
#include "serial/end_signals.h"
#include "transactions/trace_words.h"

int main(int argc, char** argv) {
    // Ctrl+C, a kill or a hang-up end a wait at once and a copy before its next command, and
    // a closed standard output is a write error, never the end of a station's log.
    serial::InstallEndSignals({.restart = true, .ignore_sigpipe = true});
    cli::Options options;
    const std::string error =
        cli::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options);
    if (!error.empty()) {
        std::fprintf(stderr,
                     "camadjust-cli: %s\nUsage: camadjust-cli [OPTION]... COMMAND [ARGUMENT]...\n"
                     "Try 'camadjust-cli --help'.\n",
                     error.c_str());
        return cli::kExitUsage;
    }
    if (options.help) {
        std::fputs(cli::Usage().c_str(), stdout);
        return cli::kExitDone;
    }
    if (options.version) {
        std::printf("camadjust-cli %s\n", camadjust::kVersion);
        return cli::kExitDone;
    }
    if (options.command == "dat")
        return cli::RunDatCommand(options);
    if (options.command == "trace")
        return cli::RunTraceCommand(options);
    // The log and read's file are checked before any port is opened or probed.
    if (const int status = cli::CheckOutputs(options); status != cli::kExitDone)
        return status;

    // The port stands as COM1, as the window's first port: its device is what --port names,
    // else CAMADJ_COM1 (read here, once).
    const char* com1 = std::getenv("CAMADJ_COM1");
    serial::PortDevices devices;
    devices.Set(1, !options.port.empty() ? options.port : com1 != nullptr ? com1 : "");
    const std::unique_ptr<camlink::LineTrace> trace =
        camlink::OpenRequestedTrace(options.trace, options.trace_append, "camadjust-cli",
                                    devices.Label(1), trans::TraceWords());
    // --port auto: the adapters are asked first, the probes in the trace.
    camlink::ResolveAuto(devices, 1, trace.get(), [](const std::string& said) {
        std::fprintf(stderr, "camadjust-cli: %s\n", said.c_str());
    });
    int qt_argc = 1;
    QCoreApplication application(qt_argc, argv);
    return cli::RunCameraCommand(options, devices, trace.get());
}
