/*
 * Copies words between the camera's EEPROM vectors and .dat files through the datfile library.
 * Loading first spreads the current words into a byte image, low byte first, lets the file
 * overwrite what it names, then gathers the words back. Only the words that fit in half the image
 * size take part. Saving renders the first `words` words as .dat text and writes it over the file.
 */
#include "sim/eeprom_files.h"

#include <algorithm>
#include <span>

#include "datfile/dat_format.h"
#include "datfile/dat_io.h"

namespace sim {

std::string LoadEeprom(const std::string& path, std::vector<std::uint16_t>& eeprom) {
    datfile::DatInput in;
    if (!datfile::OpenDatInput(path, in))
        return "cannot read the data file " + path;
    // Words beyond half the image size have no bytes in the image and are left as they are.
    const std::size_t words = std::min(eeprom.size(), datfile::kImageSize / 2);
    datfile::Image image{};
    for (std::size_t a = 0; a < words; ++a) {
        image[2 * a] = static_cast<std::uint8_t>(eeprom[a] & 0xFF);
        image[2 * a + 1] = static_cast<std::uint8_t>(eeprom[a] >> 8);
    }
    std::string line;
    datfile::DatLoadImage(in, line, image);
    for (std::size_t a = 0; a < words; ++a)
        eeprom[a] = static_cast<std::uint16_t>(image[2 * a] | image[2 * a + 1] << 8);
    return {};
}

std::string SaveEeprom(const std::string& path, std::uint8_t device,
                       const std::vector<std::uint16_t>& eeprom, std::size_t words) {
    const std::string text =
        datfile::DatText(device, std::span(eeprom.data(), std::min(words, eeprom.size())));
    std::string why;
    if (!datfile::WriteFileReplacing(path, text, &why))
        return "cannot write the data file " + path + " (" + why + ")";
    return {};
}

}  // namespace sim
