// camsim's EEPROM files: loaded as the tool loads a block image, saved as the tool saves one.
#include "sim/eeprom_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "datfile/dat_format.h"
#include "sim/camera_state.h"

namespace {

TEST(EepromFiles, LoadKeepsUnnamedWordsAndSaveWritesTheToolsFormat) {
    // mkdtemp fills in the X's in place and creates a fresh directory, which is removed at the
    // end.
    char name[] = "/tmp/eeprom_files_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::filesystem::path dir = name;
    const std::string in = (dir / "in.dat").string();
    std::ofstream(in, std::ios::binary)
        << datfile::DatLine(0x40, 0x0001, 0xABCD) << datfile::DatLine(0x40, 0x0090, 0x1111);

    sim::CameraState state;
    // An empty string means success. Word 0 is absent from the file and keeps the value the fresh
    // state held. The line for 0090 lies past the end, so the vector keeps kMpuEepromWords words.
    EXPECT_EQ(sim::LoadEeprom(in, state.mpu_eeprom), "");
    EXPECT_EQ(state.mpu_eeprom[0], 0x4000);
    EXPECT_EQ(state.mpu_eeprom[1], 0xABCD);
    EXPECT_EQ(state.mpu_eeprom.size(), sim::kMpuEepromWords);  // no cell at 0090
    // A missing file yields a message.
    EXPECT_NE(sim::LoadEeprom((dir / "missing.dat").string(), state.mpu_eeprom), "");

    const std::string out = (dir / "out.dat").string();
    EXPECT_EQ(sim::SaveEeprom(out, 0x40, state.mpu_eeprom, sim::kMpuEepromWords), "");
    std::ifstream f(out, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(f), {}};
    // Each word is written as one 32-byte line, so word 1 starts at offset 32 and 4096 bytes make
    // 128 lines.
    EXPECT_EQ(text.size(), 4096u);
    EXPECT_EQ(text.substr(32, 32), datfile::DatLine(0x40, 0x0001, 0xABCD));
    std::filesystem::remove_all(dir);
}

}  // namespace
