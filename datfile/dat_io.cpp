#include "datfile/dat_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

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

// A new file beside `target`, opened for writing, that nobody else has opened. `mode` as
// open(2) takes it: the kernel applies the umask and the folder's default ACL itself, so the
// process's umask is never changed to learn it.
int CreateBeside(const std::string& target, mode_t mode, std::string& name) {
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "%06x", entropy() & 0xFFFFFFu);
        name = Folder(target) + "/." + BaseName(target) + "." + suffix;
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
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

// Writes `content` to a new file beside `target`, made ready by `prepare`, then renames it to
// `target` (with `no_replace`, only where no file has that name yet). The new file is removed
// on any failure; `kept` tells the reader what stays then.
template <typename Prepare>
bool WriteBesideAndRename(const std::string& target, const std::string& content, mode_t mode,
                          bool no_replace, Prepare prepare, const std::string& kept,
                          std::string* why) {
    std::string temporary;
    Fd out{CreateBeside(target, mode, temporary)};
    if (out.fd < 0) {
        return Fail(why, "cannot create a file beside " + target);
    }
    bool ok = prepare(out.fd) && WriteAll(out.fd, content) && ::fsync(out.fd) == 0;
    ok = ::close(out.fd) == 0 && ok;
    out.fd = -1;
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
    return SyncFolder(target, why);
}

// The new file takes the earlier one's place only when it can be the same to everyone: the
// same owner, group and permissions. Whether a rename would keep it so is tried on the new file.
bool CanCarry(int fd, const struct stat& earlier) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
        return false;
    }
    if ((made.st_uid != earlier.st_uid || made.st_gid != earlier.st_gid) &&
        ::fchown(fd, earlier.st_uid, earlier.st_gid) != 0) {
        return false;
    }
    return ::fchmod(fd, earlier.st_mode & 07777) == 0;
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

// Writes `content` from the start of the file; `done` counts the bytes overwritten so far.
bool WriteFromStart(int fd, const std::string& content, std::size_t& done) {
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

// Writes into the file that is there, so its owner, group, permissions and every hard link
// stay. The earlier content is kept aside first and put back should the new one fail part way.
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
    // Room on the disk first, so a full disk is found before the earlier content is touched.
    if (content.size() > earlier.size() &&
        ::fallocate(fd, 0, 0, static_cast<off_t>(content.size())) != 0 && errno != EOPNOTSUPP) {
        const int error = errno;
        ::ftruncate(fd, static_cast<off_t>(earlier.size()));
        errno = error;
        return Fail(why, "cannot write " + name + " (the earlier file is kept)");
    }
    std::size_t done = 0;
    if (WriteFromStart(fd, content, done) &&
        ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 && ::fsync(fd) == 0) {
        return true;
    }
    const int error = errno;
    std::size_t restored = 0;
    const bool put_back =
        WriteFromStart(fd, earlier.substr(0, std::min(done, earlier.size())), restored) &&
        ::ftruncate(fd, static_cast<off_t>(earlier.size())) == 0 && ::fsync(fd) == 0;
    errno = error;
    return Fail(why, "cannot write " + name +
                         (put_back ? " (the earlier content is put back)"
                                   : " (the earlier content could not be put back)"));
}

bool WriteNewFile(const std::string& path, const std::string& content, std::string* why) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Followed, it would create a file wherever the link points.
        errno = 0;
        return Fail(why, "cannot write " + path + ": it is a symbolic link to nothing");
    }
    return WriteBesideAndRename(
        path, content, 0666, true, [](int) { return true; }, "", why);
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

bool WriteFileReplacing(const std::string& path, const std::string& content, std::string* why) {
    // Opened as the shell's redirection opens it: the kernel follows a link and applies its
    // protections (write permission, links planted in sticky folders). Non-blocking, so a pipe
    // nobody reads is an error rather than a hang.
    Fd out{::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
    if (out.fd < 0) {
        if (errno == ENOENT) {
            return WriteNewFile(path, content, why);
        }
        return Fail(why, "cannot write " + path);
    }
    struct stat st {};
    if (::fstat(out.fd, &st) != 0) {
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
    if (st.st_nlink == 1) {
        // Only a folder that refuses the new file, or a new file that cannot carry the earlier
        // one's owner, group and permissions, sends the content into the earlier file instead.
        bool carried = true;
        std::string failed;
        if (WriteBesideAndRename(
                name, content, 0600, false, [&](int fd) { return carried = CanCarry(fd, st); },
                " (the earlier file is kept)", &failed)) {
            return true;
        }
        const bool folder_refused = errno == EACCES || errno == EPERM || errno == EROFS;
        if (carried && !folder_refused) {
            if (why != nullptr) {
                *why = failed;
            }
            return false;
        }
    }
    return WriteIntoFile(out.fd, name, content, why);
}

}  // namespace datfile
