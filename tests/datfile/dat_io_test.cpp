// Reading .dat files whole, and replacing files without losing the earlier one.
#include "datfile/dat_io.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "tests/support/file_size_limit.h"
#include "tests/support/in_child.h"

namespace datfile {
namespace {

namespace fs = std::filesystem;

struct User {
    uid_t uid;
    gid_t gid;
};

// A plain user: nobody's ids when run as root, else this user.
User PlainUser() {
    return geteuid() == 0 ? User{65534, 65534} : User{geteuid(), getegid()};
}

struct Outcome {
    bool written = false;
    std::string why;
};

// Runs WriteFileReplacing in a child process that has become `user` (dropping root's groups
// and ids), as a plain user would run the tool.
Outcome WriteAs(User user, const std::string& path, const std::string& content) {
    const std::string answer = testsupport::InChild([&]() -> std::string {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0))
            return "(still root)";
        std::string why;
        return (WriteFileReplacing(path, content, &why) ? "1" : "0") + why;
    });
    if (answer.empty() || (answer[0] != '0' && answer[0] != '1'))
        return {false, answer};
    return {answer[0] == '1', answer.substr(1)};
}

class DatIo : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/dat_io_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        chmod(name, 0755);  // other users reach what the tests make for them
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
    static std::pair<uid_t, gid_t> Owner(const std::string& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        return {st.st_uid, st.st_gid};
    }
    static ino_t Inode(const std::string& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_ino;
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

TEST_F(DatIo, AFolderThatCannotTakeANewFileGetsTheContentWrittenIntoTheFile) {
    EXPECT_FALSE(WriteFileReplacing(Path("no/such/folder.dat"), "new"));
    // Root writes everywhere: a plain user's file and folder show the folder's refusal.
    const User user = PlainUser();
    Put(Path("in.dat"), "earlier content");
    ASSERT_EQ(chown(Path("in.dat").c_str(), user.uid, user.gid), 0);
    ASSERT_EQ(chown(dir.c_str(), user.uid, user.gid), 0);
    chmod(Path("in.dat").c_str(), 0640);
    chmod(dir.c_str(), 0500);
    const Outcome as_user = WriteAs(user, Path("in.dat"), "new");
    chmod(dir.c_str(), 0755);
    EXPECT_TRUE(as_user.written) << as_user.why;
    EXPECT_EQ(Contents(Path("in.dat")), "new");
    EXPECT_EQ(fs::status(Path("in.dat")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(DatIo, HardLinksAllSeeTheNewContent) {
    Put(Path("a.dat"), "earlier");
    fs::create_hard_link(Path("a.dat"), Path("b.dat"));
    const auto inode = Inode(Path("a.dat"));
    ASSERT_TRUE(WriteFileReplacing(Path("a.dat"), "new content"));
    EXPECT_EQ(Contents(Path("a.dat")), "new content");
    EXPECT_EQ(Contents(Path("b.dat")), "new content");
    EXPECT_EQ(Inode(Path("a.dat")), inode);
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(DatIo, AWriteIntoTheFileThatFailsLeavesTheEarlierContent) {
    const std::string earlier(8192, 'E');
    Put(Path("a.dat"), earlier);
    fs::create_hard_link(Path("a.dat"), Path("b.dat"));
    // A longer content finds the full disk before it touches the file; one as long fails part
    // way through it, and the bytes overwritten are put back.
    const std::pair<std::size_t, std::string> cases[] = {
        {12000, " (the earlier file is kept): File too large"},
        {8192, " (the earlier content is put back): File too large"},
    };
    for (const auto& [size, reason] : cases) {
        SCOPED_TRACE(size);
        std::string why;
        bool written = true;
        {
            const testsupport::FileSizeLimit limit(4096);
            written = WriteFileReplacing(Path("a.dat"), std::string(size, 'N'), &why);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(why, "cannot write " + Path("a.dat") + reason);
        EXPECT_EQ(Contents(Path("b.dat")), earlier);
        EXPECT_EQ(Entries(), 2u);
    }
}

TEST_F(DatIo, ALinkToNothingIsRefusedAndCreatesNothing) {
    fs::create_symlink(Path("elsewhere.dat"), Path("dangling.dat"));
    std::string why;
    EXPECT_FALSE(WriteFileReplacing(Path("dangling.dat"), "new", &why));
    EXPECT_EQ(why, "cannot write " + Path("dangling.dat") + ": it is a symbolic link to nothing");
    EXPECT_FALSE(fs::exists(Path("elsewhere.dat")));
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(DatIo, ANewFileHasTheUmasksPermissions) {
    const mode_t earlier = umask(027);
    const bool written = WriteFileReplacing(Path("new.dat"), "x");
    umask(earlier);
    ASSERT_TRUE(written);
    EXPECT_EQ(fs::status(Path("new.dat")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Other users' files, made with chown: root only.
class DatIoUsers : public DatIo {
  protected:
    static constexpr uid_t kOwner = 47101;  // uids and a group with no passwd entry
    static constexpr uid_t kOther = 47102;
    static constexpr gid_t kGroup = 47100;

    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to make files of other users";
        DatIo::SetUp();
    }
    void Own(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
        ASSERT_EQ(chown(path.c_str(), uid, gid), 0);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    }
};

TEST_F(DatIoUsers, RootSavingOverAUsersFileLeavesItTheUsers) {
    Put(Path("user.dat"), "earlier");
    Own(Path("user.dat"), kOwner, kGroup, 0640);
    ASSERT_TRUE(WriteFileReplacing(Path("user.dat"), "new"));
    EXPECT_EQ(Contents(Path("user.dat")), "new");
    EXPECT_EQ(Owner(Path("user.dat")), std::make_pair(kOwner, kGroup));
    EXPECT_EQ(fs::status(Path("user.dat")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(DatIoUsers, AFileTheUserMayNotWriteIsRefusedAndKept) {
    fs::create_directory(Path("group"));
    Own(Path("group"), 0, kGroup, 0775);  // a folder the group may write
    const std::string mine = Path("group/mine.dat");
    const std::string theirs = Path("group/theirs.dat");
    const std::string shared = Path("group/shared.dat");
    Put(mine, "mine");
    Own(mine, kOwner, kGroup, 0444);  // the user's own, write-protected
    Put(theirs, "theirs");
    Own(theirs, kOther, kGroup, 0644);  // another user's, the group may not write
    Put(shared, "shared");
    Own(shared, kOther, kGroup, 0664);  // another user's, the group may write

    const User user{kOwner, kGroup};
    for (const std::string& path : {mine, theirs}) {
        SCOPED_TRACE(path);
        const Outcome out = WriteAs(user, path, "new");
        EXPECT_FALSE(out.written);
        EXPECT_EQ(out.why, "cannot write " + path + ": Permission denied");
    }
    EXPECT_EQ(Contents(mine), "mine");
    EXPECT_EQ(Contents(theirs), "theirs");

    // Written, and still the other user's: into the file, not by a rename.
    const Outcome out = WriteAs(user, shared, "new");
    EXPECT_TRUE(out.written) << out.why;
    EXPECT_EQ(Contents(shared), "new");
    EXPECT_EQ(Owner(shared), std::make_pair(kOther, kGroup));
    EXPECT_EQ(fs::status(shared).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::group_write | fs::perms::others_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("group")), fs::directory_iterator()), 3);
}

TEST_F(DatIoUsers, ALinkPlantedInAStickyFolderDoesNotRedirectTheSave) {
    std::ifstream setting("/proc/sys/fs/protected_symlinks");
    int protected_symlinks = 0;
    setting >> protected_symlinks;
    if (protected_symlinks != 1)
        GTEST_SKIP() << "fs.protected_symlinks is off: the kernel itself follows such a link";
    fs::create_directory(Path("victim"));
    Own(Path("victim"), kOwner, kGroup, 0755);
    const std::string victims = Path("victim/settings.dat");
    Put(victims, "the victim's");
    Own(victims, kOwner, kGroup, 0644);
    fs::create_directory(Path("shared"));
    Own(Path("shared"), 0, 0, 01777);
    const std::string planted = Path("shared/x.dat");
    fs::create_symlink(victims, planted);
    ASSERT_EQ(lchown(planted.c_str(), kOther, kGroup), 0);

    const Outcome out = WriteAs(User{kOwner, kGroup}, planted, "new");
    EXPECT_FALSE(out.written);
    EXPECT_EQ(out.why, "cannot write " + planted + ": Permission denied");
    EXPECT_EQ(Contents(victims), "the victim's");
    EXPECT_EQ(Owner(victims), std::make_pair(kOwner, kGroup));
}

}  // namespace
}  // namespace datfile
