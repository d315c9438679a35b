// The short usage: the four programs, the ports and their variables, where the README is.
#include "app/usage.h"

namespace app {

namespace {

// The text stops after the indent of its last line, so CommandLineReply can put CAMADJUST_README
// directly after it, followed by a closing newline, and the README's location ends the usage.
constexpr const char* kUsage =
    R"(Usage: camadjust | camadjust-adjust | camadjust-debug | camadjust-all
       [--help | --version]

The service and adjustment tool for a CCD video camera on a serial port
(9600 bit/s, 8N1, RTS/CTS handshake). One program per window layout:
  camadjust          Application: Menu1, Menu2
  camadjust-adjust   Adjust: Data Write, Adjust (a service code reveals Debug, CCD Defect)
  camadjust-debug    Debug: every tab but RAM Display
  camadjust-all      every tab
Other arguments are ignored.

Ports: COM1 is tried first, COM2 after about 3 s; without an answer the tool gives up
after about 6 s. Why a port failed is written to standard error.
  CAMADJ_COM1   device of COM1 (unset or empty: /dev/ttyS0), e.g. /dev/ttyUSB0
  CAMADJ_COM2   device of COM2 (unset or empty: /dev/ttyS1)
Example: CAMADJ_COM1=/dev/ttyUSB0 camadjust

The virtual camera: camsim --help.
README (connecting a real camera, every message explained):
  )";

}  // namespace

std::optional<std::string> CommandLineReply(const std::vector<std::string>& arguments) {
    // Arguments are checked in order and the first of --help or --version wins, so {"--version",
    // "--help"} gives the version; only exact matches count.
    for (const std::string& argument : arguments) {
        if (argument == "--help")
            return std::string(kUsage) + CAMADJUST_README + "\n";
        if (argument == "--version")
            return std::string("camadjust ") + CAMADJUST_VERSION + "\n";
    }
    // No match, including an empty list, means the program starts normally.
    return std::nullopt;
}

}  // namespace app
