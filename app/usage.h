// What `--help` and `--version` print. The programs read no other argument.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

// The text to print for the command line, or nothing when the program should simply start:
// `--help` (or -h) gives the usage, `--version` the version; every other argument is ignored.
std::optional<std::string> CommandLineReply(const std::vector<std::string>& arguments);

}  // namespace app
