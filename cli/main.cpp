// camadjust-cli: the factory's scripted copies and checks of EEPROM images, and the .dat file
// checks, on the same layers as the window.
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

#include "camadjust/version.h"
#include "cli/camera_commands.h"
#include "cli/dat_commands.h"
#include "cli/options.h"

int main(int argc, char** argv) {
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

    // The port stands as COM1, as the window's first port: its device is what --port names.
    if (!options.port.empty())
        setenv("CAMADJ_COM1", options.port.c_str(), 1);
    int qt_argc = 1;
    QCoreApplication application(qt_argc, argv);
    return cli::RunCameraCommand(options);
}
