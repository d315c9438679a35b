// The camera's EEPROMs to and from .dat files, so a demonstration can start camsim with a
// real image and keep what the tool wrote into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Loads the .dat file at `path` into `eeprom` as the tool's block copy loads a file into its
// image: words no line names keep their values. Empty on success, otherwise what failed.
std::string LoadEeprom(const std::string& path, std::vector<std::uint16_t>& eeprom);

// Writes the first `words` words of `eeprom` as a .dat file of `device` (0C or 40), as the
// tool's Camera->PC copy writes it. Empty on success, otherwise what failed.
std::string SaveEeprom(const std::string& path, std::uint8_t device,
                       const std::vector<std::uint16_t>& eeprom, std::size_t words);

}  // namespace sim
