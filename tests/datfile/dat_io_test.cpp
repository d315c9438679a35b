// Reading .dat files whole, and replacing files without losing the earlier one.
#include "datfile/dat_io.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/in_child.h"

// The seam through which a test makes a sync fail or the process die at it: this test program's
// own fsync, which the saves call in place of the C library's.
namespace {
std::function<int(int)> sync_seam;
}  // namespace

extern "C" int fsync(int fd) {
    return sync_seam ? sync_seam(fd) : static_cast<int>(syscall(SYS_fsync, fd));
}

namespace datfile {
namespace {

namespace fs = std::filesystem;

ino_t InodeOf(int fd) {
    struct stat st {};
    fstat(fd, &st);
    return st.st_ino;
}

int RealSync(int fd) {
    return static_cast<int>(syscall(SYS_fsync, fd));
}

// For as long as it lives, a sync of the file `inode` runs `at_sync` instead, which returns
// what the sync returns.
class SyncSeam {
  public:
    SyncSeam(ino_t inode, std::function<int(int)> at_sync) {
        sync_seam = [inode, at_sync](int fd) {
            return InodeOf(fd) == inode ? at_sync(fd) : RealSync(fd);
        };
    }
    ~SyncSeam() { sync_seam = nullptr; }
    SyncSeam(const SyncSeam&) = delete;
    SyncSeam& operator=(const SyncSeam&) = delete;
};

// The first `count` syncs of a file fail with EIO, as a disk that lost the write says.
std::function<int(int)> FailingSyncs(int count) {
    return [left = count](int fd) mutable {
        if (left-- <= 0)
            return RealSync(fd);
        errno = EIO;
        return -1;
    };
}

// Bytes that differ from line to line, so a byte out of place shows.
std::string Varied(std::size_t size, char first) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(first + static_cast<char>(i % 23));
    return text;
}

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
    std::string said;  // on standard error
};

// Runs WriteFileReplacing in a child process that has become `user` (dropping root's groups
// and ids), as a plain user would run the tool.
Outcome WriteAs(User user, const std::string& path, const std::string& content) {
    const std::string answer = testsupport::InChild([&]() -> std::string {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0))
            return "(still root)";
        std::string why;
        testing::internal::CaptureStderr();
        const bool written = WriteFileReplacing(path, content, &why);
        const std::string said = testing::internal::GetCapturedStderr();
        return (written ? "1" : "0") + why + '\0' + said;
    });
    const std::size_t end = answer.find('\0');
    if (answer.empty() || (answer[0] != '0' && answer[0] != '1') || end == std::string::npos)
        return {false, answer, {}};
    return {answer[0] == '1', answer.substr(1, end - 1), answer.substr(end + 1)};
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
    // Nor a backup: the program says that the earlier content was in its memory only.
    EXPECT_NE(as_user.said.find(": " + Path("in.dat") +
                                " is written in place and its earlier content is held in memory "
                                "only: cannot create a file beside " +
                                Path("in.dat") + ": Permission denied\n"),
              std::string::npos)
        << as_user.said;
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

// A sync that fails after the write: every earlier byte goes back and the file gets its earlier
// size again, whether the new content was shorter (the file was cut) or longer.
TEST_F(DatIo, AFailedSyncPutsBackEveryEarlierByteAndTheEarlierSize) {
    const std::string earlier = Varied(9000, 'a');
    for (const std::size_t size : {std::size_t{8192}, std::size_t{12000}}) {
        SCOPED_TRACE(size);
        Put(Path("a.dat"), earlier);
        fs::create_hard_link(Path("a.dat"), Path("b.dat"));  // so the save writes in place
        std::string why;
        bool written = true;
        {
            const SyncSeam seam(Inode(Path("a.dat")), FailingSyncs(1));
            written = WriteFileReplacing(Path("a.dat"), Varied(size, 'A'), &why);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(why, "cannot write " + Path("a.dat") +
                           " (the earlier content is put back): Input/output error");
        EXPECT_EQ(Contents(Path("a.dat")), earlier);
        EXPECT_EQ(Entries(), 2u) << "a backup was left although the content was put back";
        fs::remove(Path("b.dat"));
    }
}

// While the file is written in place, its earlier content waits in a synced backup beside it;
// once the new content is synced the backup goes. Where even putting back fails, the failure
// names the backup.
TEST_F(DatIo, AWriteInPlaceKeepsTheEarlierContentInABackupUntilTheNewOneIsSynced) {
    const std::string earlier = Varied(8192, 'a');
    Put(Path("a.dat"), earlier);
    fs::create_hard_link(Path("a.dat"), Path("b.dat"));
    std::vector<std::string> backups_at_sync;
    {
        const SyncSeam seam(Inode(Path("a.dat")), [&](int fd) {
            for (const std::string& backup : LeftBackups(Path("a.dat")))
                backups_at_sync.push_back(backup);
            for (const auto& entry : fs::directory_iterator(dir)) {
                const std::string name = entry.path().filename().string();
                if (name.rfind(".a.dat.earlier.", 0) == 0)
                    backups_at_sync.push_back(Contents(entry.path().string()));
            }
            return RealSync(fd);
        });
        ASSERT_TRUE(WriteFileReplacing(Path("a.dat"), "new content"));
    }
    // Held by the save while it writes, so not yet one a save left behind; its content the
    // earlier one.
    ASSERT_EQ(backups_at_sync.size(), 1u);
    EXPECT_EQ(backups_at_sync[0], earlier);
    EXPECT_EQ(Contents(Path("b.dat")), "new content");
    EXPECT_EQ(Entries(), 2u);

    std::string why;
    {
        const SyncSeam seam(Inode(Path("a.dat")), FailingSyncs(2));
        EXPECT_FALSE(WriteFileReplacing(Path("a.dat"), "newer", &why));
    }
    const std::vector<std::string> left = LeftBackups(Path("a.dat"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(Contents(left[0]), "new content");
    EXPECT_EQ(why, "cannot write " + Path("a.dat") +
                       " (the earlier content could not be put back; it is kept in " + left[0] +
                       "): Input/output error");
}

// A save killed while it writes in place leaves the earlier content in its backup, and the
// next save of the name says where it is; a save killed on the rename path leaves its
// temporary, and the next save of the name removes it.
TEST_F(DatIo, WhatASaveKilledPartWayLeavesIsFoundByTheNextSave) {
    const std::string earlier = Varied(8192, 'a');
    Put(Path("a.dat"), earlier);
    fs::create_hard_link(Path("a.dat"), Path("b.dat"));
    const auto killed_at_sync = [](int) {
        raise(SIGKILL);
        return -1;
    };
    const auto save_killed = [&](const std::string& content) {
        return testsupport::InChild([&]() -> std::string {
            const SyncSeam seam(Inode(Path("a.dat")), killed_at_sync);
            WriteFileReplacing(Path("a.dat"), content);
            return "not killed";
        });
    };
    EXPECT_EQ(save_killed(std::string(8192, 'N')).rfind("(the child failed", 0), 0u);
    const std::vector<std::string> left = LeftBackups(Path("a.dat"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(Contents(left[0]), earlier);

    testing::internal::CaptureStderr();
    EXPECT_TRUE(WriteFileReplacing(Path("a.dat"), "new"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(": a save of " + Path("a.dat") +
                        " was cut short; the content it had before is kept in " + left[0] + "\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(LeftBackups(Path("a.dat")), left) << "a left backup is the operator's to remove";

    // The rename path: a file of one name only. Its first sync is the temporary's.
    fs::remove(Path("b.dat"));
    fs::remove(left[0]);
    const auto temporary_killed = testsupport::InChild([&]() -> std::string {
        sync_seam = [](int) {
            raise(SIGKILL);
            return -1;
        };
        WriteFileReplacing(Path("a.dat"), "newer");
        return "not killed";
    });
    EXPECT_EQ(temporary_killed.rfind("(the child failed", 0), 0u);
    EXPECT_EQ(Entries(), 2u) << "the kill left no temporary";
    EXPECT_EQ(Contents(Path("a.dat")), "new");
    ASSERT_TRUE(WriteFileReplacing(Path("a.dat"), "newest"));
    EXPECT_EQ(Entries(), 1u);
    EXPECT_EQ(Contents(Path("a.dat")), "newest");
}

// A rename carries the earlier file's ACL and extended attributes, so nobody's rights change:
// a file 0640 whose ACL lets one more user write it keeps exactly that, and its group does not
// get the write right the ACL mask shows in its mode.
TEST_F(DatIo, ARenameCarriesTheAclAndTheExtendedAttributes) {
    const std::string path = Path("acl.dat");
    Put(path, "earlier");
    chmod(path.c_str(), 0640);
    // The access ACL as the kernel keeps it: user::rw- user:47102:rw- group::r-- mask::rw-
    // other::---
    const auto entry = [](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        std::string bytes(8, '\0');
        std::memcpy(bytes.data(), &tag, 2);
        std::memcpy(bytes.data() + 2, &perm, 2);
        std::memcpy(bytes.data() + 4, &id, 4);
        return bytes;
    };
    constexpr std::uint32_t kNone = 0xFFFFFFFF;
    const std::uint32_t version = 2;
    std::string acl(reinterpret_cast<const char*>(&version), 4);
    acl += entry(0x01, 6, kNone) + entry(0x02, 6, 47102) + entry(0x04, 4, kNone) +
           entry(0x10, 6, kNone) + entry(0x20, 0, kNone);
    const std::string note = "station 3";
    if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        setxattr(path.c_str(), "user.camadjust_test", note.data(), note.size(), 0) != 0)
        GTEST_SKIP() << "the file system of " << dir << " keeps no ACLs or user attributes";
    const auto attribute = [&](const char* name) {
        std::string value(256, '\0');
        const ssize_t n = getxattr(path.c_str(), name, value.data(), value.size());
        value.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
        return value;
    };
    const std::string acl_before = attribute("system.posix_acl_access");
    const auto mode_before = fs::status(path).permissions();

    ASSERT_TRUE(WriteFileReplacing(path, "new"));
    EXPECT_EQ(Contents(path), "new");
    EXPECT_EQ(attribute("system.posix_acl_access"), acl_before);
    EXPECT_EQ(attribute("user.camadjust_test"), note);
    EXPECT_EQ(fs::status(path).permissions(), mode_before);
    EXPECT_EQ(Entries(), 1u);
}

// Attributes of the trusted namespace are seen and set only by the system's administrator: a
// save by root renames the new file into place with them, as it does with every other one.
TEST_F(DatIo, ARootSaveCarriesTheTrustedAttributes) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root sees and sets trusted.* attributes";
    const std::string path = Path("trusted.dat");
    Put(path, "earlier");
    const std::string mark = "checked at station 3";
    if (setxattr(path.c_str(), "trusted.camadjust_test", mark.data(), mark.size(), 0) != 0)
        GTEST_SKIP() << "the file system of " << dir << " keeps no trusted attributes";
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    ASSERT_TRUE(WriteFileReplacing(path, "new"));
    EXPECT_EQ(Contents(path), "new");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "saved in place, not by a rename";
    std::string value(64, '\0');
    const ssize_t n = getxattr(path.c_str(), "trusted.camadjust_test", value.data(), value.size());
    value.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    EXPECT_EQ(value, mark);
    EXPECT_EQ(Entries(), 1u);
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

// A save opens the chosen name as the shell's `>` does, O_CREAT included, so the kernel's
// protections of sticky folders refuse it what they refuse the shell: another user's file or
// pipe planted in a world-writable sticky folder.
TEST_F(DatIoUsers, AFileOrPipePlantedInAStickyFolderIsRefusedAsTheShellRefusesIt) {
    const auto setting = [](const char* name) {
        std::ifstream in(std::string("/proc/sys/fs/") + name);
        int value = 0;
        in >> value;
        return value;
    };
    if (setting("protected_regular") == 0 && setting("protected_fifos") == 0)
        GTEST_SKIP() << "fs.protected_regular and fs.protected_fifos are off on this system";
    fs::create_directory(Path("shared"));
    Own(Path("shared"), 0, 0, 01777);
    const std::string file = Path("shared/planted.dat");
    const std::string pipe = Path("shared/planted_pipe.dat");
    Put(file, "the other user's");
    Own(file, kOther, kGroup, 0666);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    Own(pipe, kOther, kGroup, 0666);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    if (setting("protected_regular") != 0) {
        const Outcome out = WriteAs(User{kOwner, kGroup}, file, "new");
        EXPECT_FALSE(out.written);
        EXPECT_EQ(out.why, "cannot write " + file + ": Permission denied");
        EXPECT_EQ(Contents(file), "the other user's");
    }
    if (setting("protected_fifos") != 0) {
        const Outcome out = WriteAs(User{kOwner, kGroup}, pipe, std::string(8192, 'N'));
        EXPECT_FALSE(out.written);
        EXPECT_EQ(out.why, "cannot write " + pipe + ": Permission denied");
        char byte = 0;
        EXPECT_LE(read(reader, &byte, 1), 0) << "the pipe's reader got the save";
    }
    close(reader);
}

}  // namespace
}  // namespace datfile
