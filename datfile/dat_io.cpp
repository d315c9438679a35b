#include "datfile/dat_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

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

// Permissions of a file created anew, as open(2) would give it.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool WriteInPlace(const std::string& path, const std::string& content, std::string* why) {
    // Non-blocking open, so a pipe nobody reads is an error rather than a hang.
    Fd out{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666)};
    if (out.fd < 0) {
        return Fail(why, "cannot open " + path);
    }
    const int flags = ::fcntl(out.fd, F_GETFL);
    if (flags < 0 || ::fcntl(out.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return Fail(why, "cannot write " + path);
    }
    if (!WriteAll(out.fd, content)) {
        return Fail(why, "cannot write " + path);
    }
    const int closed = ::close(out.fd);
    out.fd = -1;
    return closed == 0 || Fail(why, "cannot write " + path);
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
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Replace the file the link points to and keep the link.
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr) {
            return WriteInPlace(path, content, why);  // a dangling link: its target is created
        }
        target = resolved;
    }
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        return WriteInPlace(target, content, why);
    }

    std::string temporary = Folder(target) + "/." + BaseName(target) + ".XXXXXX";
    Fd out{::mkostemp(temporary.data(), O_CLOEXEC)};
    if (out.fd < 0) {
        return Fail(why, "cannot create a file beside " + target);
    }
    const mode_t mode = exists ? (st.st_mode & 07777) : NewFileMode();
    bool ok = ::fchmod(out.fd, mode) == 0 && WriteAll(out.fd, content) && ::fsync(out.fd) == 0;
    ok = ::close(out.fd) == 0 && ok;
    out.fd = -1;
    if (ok && ::rename(temporary.c_str(), target.c_str()) == 0) {
        return true;
    }
    Fail(why, "cannot write " + target + " (the earlier file is kept)");
    ::unlink(temporary.c_str());
    return false;
}

}  // namespace datfile
