#include "datfile/dat_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

namespace datfile {

namespace {

// Closes a descriptor when the scope ends.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Fails with `what` and the system's reason for the last call that failed.
bool Fail(std::string* why, const std::string& what) {
    if (why != nullptr) {
        *why = errno != 0 ? what + ": " + std::strerror(errno) : what;
    }
    return false;
}

bool WriteAll(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A device or a pipe: written as it is.
bool WriteInPlace(int fd, const std::string& path, const std::string& content, std::string* why) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !WriteAll(fd, content)) {
        return Fail(why, "cannot write " + path);
    }
    return true;
}

std::string Folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name the open file has now, as the kernel knows it (the file a link led to), when that
// name still leads to this very file; empty otherwise.
std::string NameOf(int fd, const std::string& opened_as) {
    std::string name;
    char buffer[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(self.c_str(), buffer, sizeof buffer);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof buffer) {
        name.assign(buffer, static_cast<std::size_t>(n));
    } else if (::realpath(opened_as.c_str(), buffer) != nullptr) {  // no /proc
        name = buffer;
    }
    struct stat open_file {};
    struct stat named {};
    if (name.empty() || ::fstat(fd, &open_file) != 0 || ::stat(name.c_str(), &named) != 0 ||
        !SameFile(open_file, named)) {
        return {};
    }
    return name;
}

// Temporaries and backups of a save carry the file's name: ".NAME.xxxxxx" while a new content
// is written, ".NAME.earlier.xxxxxx" for the earlier content while it is written in place. A
// save holds an flock on each for as long as it needs it, so one a kill left behind is told
// from one another save is still writing.
constexpr const char* kBackupMark = ".earlier.";
constexpr std::size_t kSuffixLength = 6;

std::string TemporaryPrefix(const std::string& target) {
    return "." + BaseName(target) + ".";
}
std::string BackupPrefix(const std::string& target) {
    return "." + BaseName(target) + kBackupMark;
}

std::string Suffix() {
    char suffix[kSuffixLength + 2];
    std::snprintf(suffix, sizeof suffix, "%06x", std::random_device{}() & 0xFFFFFFu);
    return suffix;
}

// The files in the folder of `target` named `prefix` and a suffix, each with whether a save
// still holds it.
std::vector<std::pair<std::string, bool>> Leftovers(const std::string& target,
                                                    const std::string& prefix) {
    std::vector<std::pair<std::string, bool>> found;
    DIR* folder = ::opendir(Folder(target).c_str());
    if (folder == nullptr) {
        return found;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kSuffixLength ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos) {
            continue;
        }
        Fd file{::openat(::dirfd(folder), name.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat st {};
        if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        const bool held = ::flock(file.fd, LOCK_EX | LOCK_NB) != 0;
        found.emplace_back(Folder(target) + "/" + name, held);
    }
    ::closedir(folder);
    return found;
}

// A save killed on the rename path leaves its temporary: the next save of the name removes it.
void RemoveLeftTemporaries(const std::string& target) {
    for (const auto& [name, held] : Leftovers(target, TemporaryPrefix(target))) {
        if (!held) {
            ::unlink(name.c_str());
        }
    }
}

// A line on standard error, after the program's name, as the programs write theirs.
void Diagnostic(const std::string& line) {
    const std::string text = std::string(program_invocation_short_name) + ": " + line + "\n";
    std::fputs(text.c_str(), stderr);
}

// A new file beside `target`, opened for writing and locked, that nobody else has opened.
// `mode` as open(2) takes it: the kernel applies the umask and the folder's default ACL itself,
// so the process's umask is never changed to learn it.
int CreateBeside(const std::string& target, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = Folder(target) + "/" + TemporaryPrefix(target) + Suffix();
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            return fd;
        }
        if (errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// A rename lasts only once the folder that holds the name has reached the disk. A folder this
// user may not read cannot be synced by them: the rename stands as the system keeps it.
bool SyncFolder(const std::string& file, std::string* why) {
    Fd folder{::open(Folder(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0 || ::fsync(folder.fd) == 0 || errno == EINVAL) {
        return true;
    }
    return Fail(why, file + " is written, but its folder could not be synced to disk");
}

// Writes `content` to a new temporary of `owner`, made ready by `prepare`, then renames it to
// `target` (with `no_replace`, only where no file has that name yet). The temporary is removed
// on any failure; `kept` tells the reader what stays then. With `held`, the new file stays open
// and locked there once it has its name.
template <typename Prepare>
bool WriteBesideAndRename(const std::string& owner, const std::string& target,
                          const std::string& content, mode_t mode, bool no_replace, Prepare prepare,
                          const std::string& kept, std::string* why, Fd* held = nullptr) {
    std::string temporary;
    Fd out{CreateBeside(owner, mode, temporary)};
    if (out.fd < 0) {
        return Fail(why, "cannot create a file beside " + owner);
    }
    bool ok = prepare(out.fd) && WriteAll(out.fd, content) && ::fsync(out.fd) == 0;
    bool linked = false;
    if (ok && no_replace) {
        ok = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) ==
             0;
        if (!ok && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the flag: a hard link refuses an existing name too.
            ok = linked = ::link(temporary.c_str(), target.c_str()) == 0;
        }
    } else if (ok) {
        ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    }
    if (!ok || linked) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
    }
    if (!ok) {
        return Fail(why, "cannot write " + target + kept);
    }
    if (held != nullptr) {
        std::swap(held->fd, out.fd);
    }
    return SyncFolder(target, why);
}

// A list of extended attributes of a file: their names, each ending in NUL, or one value.
// Empty where the file system keeps none. False when it cannot be read.
template <typename Get>
bool ReadAttributeText(Get get, std::string& text) {
    for (;;) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0) {
            text.clear();
            return false;
        }
        text.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t n = get(text.data(), text.size());
        if (n >= 0) {
            text.resize(static_cast<std::size_t>(n));
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
}

bool AttributeNames(int fd, std::vector<std::string>& names) {
    std::string list;
    if (!ReadAttributeText([fd](char* to, std::size_t n) { return ::flistxattr(fd, to, n); },
                           list)) {
        names.clear();
        return errno == ENOTSUP;
    }
    names.clear();
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = std::min(list.find('\0', at), list.size());
        names.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

// Gives `to` exactly the extended attributes of `from`, its access ACL among them (who else may
// read or write it beyond what the permission bits show). False when one cannot be set, or one
// the new file got from its folder cannot be removed.
bool CarryAttributes(int from, int to) {
    std::vector<std::string> wanted;
    std::vector<std::string> got;
    if (!AttributeNames(from, wanted) || !AttributeNames(to, got)) {
        return false;
    }
    for (const std::string& name : got) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
            ::fremovexattr(to, name.c_str()) != 0) {
            return false;
        }
    }
    for (const std::string& name : wanted) {
        std::string value;
        const auto get = [&](char* into, std::size_t n) {
            return ::fgetxattr(from, name.c_str(), into, n);
        };
        if (!ReadAttributeText(get, value) ||
            ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

// The new file takes the earlier one's place only when it can be the same to everyone: the
// same owner, group, permissions, ACL and extended attributes. Whether a rename would keep it
// so is tried on the new file.
bool CanCarry(int fd, int earlier_fd, const struct stat& earlier) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
        return false;
    }
    if ((made.st_uid != earlier.st_uid || made.st_gid != earlier.st_gid) &&
        ::fchown(fd, earlier.st_uid, earlier.st_gid) != 0) {
        return false;
    }
    return ::fchmod(fd, earlier.st_mode & 07777) == 0 && CarryAttributes(earlier_fd, fd) &&
           ::fstat(fd, &made) == 0 && made.st_mode == earlier.st_mode;
}

bool ReadWhole(int fd, std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// Writes `content` from the start of the file; `done` counts the bytes written so far.
bool WriteFromStart(int fd, std::string_view content, std::size_t& done) {
    done = 0;
    while (done < content.size()) {
        const ssize_t n =
            ::pwrite(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The earlier content of a file written in place, in a synced backup beside it, so a kill or a
// power cut in the middle of the write leaves it recoverable. Where the folder takes no backup
// the program says so: the earlier content is then in its memory only.
class Backup {
  public:
    Backup(const std::string& name, const std::string& earlier) {
        if (earlier.empty()) {
            return;  // nothing to lose
        }
        name_ = Folder(name) + "/" + BackupPrefix(name) + Suffix();
        std::string failed;
        if (!WriteBesideAndRename(
                name, name_, earlier, 0600, true, [](int) { return true; }, "", &failed, &held_)) {
            name_.clear();
            Diagnostic(name +
                       " is written in place and its earlier content is held in memory "
                       "only: " +
                       failed);
        }
    }
    // Once the file holds a whole content again, the earlier one or the new one.
    void Drop() {
        if (!name_.empty()) {
            ::unlink(name_.c_str());
            name_.clear();
        }
    }
    const std::string& Name() const { return name_; }

  private:
    std::string name_;
    Fd held_;
};

// Writes into the file that is there, so its owner, group, permissions and every hard link
// stay. The earlier content is kept aside first, in memory and in a backup beside the file,
// and put back whole should the new one fail part way.
bool WriteIntoFile(int fd, const std::string& name, const std::string& content, std::string* why) {
    std::string earlier;
    {
        // Read through the open file, not its name: the same file whatever the name leads to.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        Fd reader{::open(self.c_str(), O_RDONLY | O_CLOEXEC)};
        struct stat a {};
        struct stat b {};
        if (reader.fd < 0 || ::fstat(reader.fd, &a) != 0 || ::fstat(fd, &b) != 0 ||
            !SameFile(a, b) || !ReadWhole(reader.fd, earlier)) {
            return Fail(why, "cannot write " + name +
                                 " (its earlier content cannot be read to keep it aside)");
        }
    }
    Backup backup(name, earlier);
    // Room on the disk first, so a full disk is found before the earlier content is touched.
    if (content.size() > earlier.size() &&
        ::fallocate(fd, 0, 0, static_cast<off_t>(content.size())) != 0 && errno != EOPNOTSUPP) {
        const int error = errno;
        // Whatever the disk allocated goes again; should that fail, the size is the earlier
        // content's all the same on the next successful write.
        (void)!::ftruncate(fd, static_cast<off_t>(earlier.size()));
        backup.Drop();
        errno = error;
        return Fail(why, "cannot write " + name + " (the earlier file is kept)");
    }
    // What the write changed goes back: the bytes it overwrote, and those a shorter content cut
    // off once the file was cut to its size.
    std::size_t done = 0;
    bool cut = false;
    if (WriteFromStart(fd, content, done) &&
        (cut = ::ftruncate(fd, static_cast<off_t>(content.size())) == 0) && ::fsync(fd) == 0) {
        backup.Drop();
        return true;
    }
    const int error = errno;
    const std::size_t changed = cut ? earlier.size() : std::min(done, earlier.size());
    std::size_t restored = 0;
    const bool put_back =
        WriteFromStart(fd, std::string_view(earlier).substr(0, changed), restored) &&
        ::ftruncate(fd, static_cast<off_t>(earlier.size())) == 0 && ::fsync(fd) == 0;
    std::string kept = " (the earlier content is put back)";
    if (put_back) {
        backup.Drop();
    } else if (backup.Name().empty()) {
        kept = " (the earlier content could not be put back)";
    } else {
        kept = " (the earlier content could not be put back; it is kept in " + backup.Name() + ")";
    }
    errno = error;
    return Fail(why, "cannot write " + name + kept);
}

}  // namespace

bool OpenDatInput(const std::string& path, DatInput& in, std::string* why) {
    in.Close();
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        return Fail(why, "cannot open " + path);
    }
    errno = 0;
    if (!S_ISREG(st.st_mode)) {
        return Fail(why, path + " is not a regular file");
    }
    if (static_cast<std::size_t>(st.st_size) > kMaxInputSize) {
        return Fail(why, path + " is too large for a data file");
    }
    // One read more than the size tells a file that grew since fstat from one that did not.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > kMaxInputSize) {
                errno = 0;
                return Fail(why, path + " is too large for a data file");
            }
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return Fail(why, "cannot read " + path);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got > kMaxInputSize) {
        errno = 0;
        return Fail(why, path + " is too large for a data file");
    }
    bytes.resize(got);
    in.bytes = std::move(bytes);
    in.DatBytesRead = 0;
    in.open = true;
    return true;
}

std::vector<std::string> LeftBackups(const std::string& path) {
    char real[PATH_MAX];
    const std::string name = ::realpath(path.c_str(), real) != nullptr ? real : path;
    std::vector<std::string> left;
    for (const auto& [backup, held] : Leftovers(name, BackupPrefix(name))) {
        if (!held) {
            left.push_back(backup);
        }
    }
    std::sort(left.begin(), left.end());
    return left;
}

bool WriteFileReplacing(const std::string& path, const std::string& content, std::string* why) {
    // Opened as the shell's redirection opens it, O_CREAT included: the kernel follows a link
    // and applies its protections (write permission, links planted in sticky folders, and
    // fs.protected_regular and fs.protected_fifos, which guard only opens that may create).
    // Non-blocking, so a pipe nobody reads is an error rather than a hang.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    Fd out{::open(path.c_str(), kFlags | O_EXCL, 0666)};
    const bool created = out.fd >= 0;
    if (!created && errno == EEXIST) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
            ::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
            // Followed, it would create a file wherever the link points.
            errno = 0;
            return Fail(why, "cannot write " + path + ": it is a symbolic link to nothing");
        }
        out.fd = ::open(path.c_str(), kFlags, 0666);
    }
    struct stat st {};
    if (out.fd < 0 || ::fstat(out.fd, &st) != 0) {
        return Fail(why, "cannot write " + path);
    }
    if (!S_ISREG(st.st_mode)) {
        return WriteInPlace(out.fd, path, content, why);
    }
    // From here on the open file decides: the file a link led to is the one replaced.
    const std::string name = NameOf(out.fd, path);
    if (name.empty()) {
        return WriteIntoFile(out.fd, path, content, why);
    }
    RemoveLeftTemporaries(name);
    for (const std::string& backup : LeftBackups(name)) {
        Diagnostic("a save of " + name + " was cut short; the content it had before is kept in " +
                   backup);
    }
    bool written = false;
    bool carried = true;
    bool folder_refused = false;
    if (st.st_nlink == 1) {
        // Only a folder that refuses the new file, or a new file that cannot carry the earlier
        // one's owner, group, permissions and attributes, sends the content into the earlier
        // file instead.
        const auto prepare = [&](int fd) { return carried = CanCarry(fd, out.fd, st); };
        std::string failed;
        written = WriteBesideAndRename(name, name, content, 0600, false, prepare,
                                       created ? "" : " (the earlier file is kept)", &failed);
        folder_refused = !written && (errno == EACCES || errno == EPERM || errno == EROFS);
        if (!written && carried && !folder_refused && why != nullptr) {
            *why = failed;
        }
    }
    if (!written && (st.st_nlink != 1 || !carried || folder_refused)) {
        written = WriteIntoFile(out.fd, name, content, why);
    }
    if (!written && created) {
        // The file made by this save's open goes again: no empty file stands for a failed one.
        const int error = errno;
        struct stat now {};
        if (::stat(name.c_str(), &now) == 0 && SameFile(now, st)) {
            ::unlink(name.c_str());
        }
        errno = error;
    }
    return written;
}

}  // namespace datfile
