// Reading .dat files whole, and replacing files without losing the earlier one.
#include "datfile/dat_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "tests/support/file_size_limit.h"

namespace datfile {
namespace {

namespace fs = std::filesystem;

class DatIo : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/dat_io_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    static std::string Contents(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    static void Put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    fs::path dir;
};

TEST_F(DatIo, ReadsARegularFileWhole) {
    const std::string text = std::string(5000, 'A') + "\r\n";
    Put(Path("a.dat"), text);
    DatInput in;
    ASSERT_TRUE(OpenDatInput(Path("a.dat"), in));
    EXPECT_TRUE(in.open);
    EXPECT_EQ(in.bytes, text);
    EXPECT_EQ(in.DatFileSize(), text.size());
    EXPECT_EQ(in.DatBytesRead, 0u);
}

TEST_F(DatIo, RefusesWhatIsNoDataFileAndSaysWhy) {
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    Put(Path("huge.dat"), std::string(kMaxInputSize + 1, '0'));
    fs::create_directory(Path("folder"));
    const std::pair<std::string, std::string> cases[] = {
        {Path("missing.dat"), "cannot open " + Path("missing.dat") + ": No such file"},
        {Path("pipe"), Path("pipe") + " is not a regular file"},
        {Path("huge.dat"), Path("huge.dat") + " is too large for a data file"},
        {Path("folder"), Path("folder") + " is not a regular file"},
        {"*.dat", "cannot open *.dat: No such file"},
        {"/dev/zero", "/dev/zero is not a regular file"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        DatInput in;
        std::string why;
        EXPECT_FALSE(OpenDatInput(path, in, &why));
        EXPECT_FALSE(in.open);
        EXPECT_EQ(why.substr(0, reason.size()), reason);
    }
}

TEST_F(DatIo, ReplacesAFileAndKeepsItsPermissions) {
    Put(Path("out.dat"), "old");
    chmod(Path("out.dat").c_str(), 0640);
    ASSERT_TRUE(WriteFileReplacing(Path("out.dat"), "new content"));
    EXPECT_EQ(Contents(Path("out.dat")), "new content");
    EXPECT_EQ(fs::status(Path("out.dat")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(), 1u);

    ASSERT_TRUE(WriteFileReplacing(Path("fresh.dat"), "x"));
    EXPECT_EQ(Contents(Path("fresh.dat")), "x");
}

TEST_F(DatIo, ReplacesTheTargetOfALinkAndKeepsTheLink) {
    Put(Path("target.dat"), "old");
    fs::create_symlink(Path("target.dat"), Path("link.dat"));
    ASSERT_TRUE(WriteFileReplacing(Path("link.dat"), "new"));
    EXPECT_TRUE(fs::is_symlink(Path("link.dat")));
    EXPECT_EQ(Contents(Path("target.dat")), "new");
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(DatIo, WritesADeviceInPlace) {
    EXPECT_TRUE(WriteFileReplacing("/dev/null", "anything"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(DatIo, AFailedWriteLeavesTheEarlierFileAndNoTemporary) {
    const std::string earlier(8192, 'E');
    Put(Path("keep.dat"), earlier);

    bool written = true;
    std::string why;
    {
        const testsupport::FileSizeLimit limit(4096);  // the write fails part way
        written = WriteFileReplacing(Path("keep.dat"), std::string(8192, 'N'), &why);
    }
    EXPECT_EQ(why,
              "cannot write " + Path("keep.dat") + " (the earlier file is kept): File too large");

    EXPECT_FALSE(written);
    EXPECT_EQ(Contents(Path("keep.dat")), earlier);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(DatIo, AFolderThatCannotBeWrittenFailsCleanly) {
    EXPECT_FALSE(WriteFileReplacing(Path("no/such/folder.dat"), "new"));
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes everywhere";
    Put(Path("ro.dat"), "old");
    chmod(dir.c_str(), 0500);
    EXPECT_FALSE(WriteFileReplacing(Path("ro.dat"), "new"));
    chmod(dir.c_str(), 0700);
    EXPECT_EQ(Contents(Path("ro.dat")), "old");
}

}  // namespace
}  // namespace datfile
