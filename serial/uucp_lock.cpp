// UUCP lock files (see uucp_lock.h).
#include "serial/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

namespace serial {

namespace {

const std::vector<std::string> kSystemFolders = {"/run/lock", "/var/lock"};

// A process of another user answers the signal test with EPERM: alive all the same.
bool Alive(pid_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// The lock folders of `folders` that exist, each once (/var/lock is often a link to /run/lock).
std::string FirstFolder(const std::vector<std::string>& folders, std::string& second) {
    std::string found[2];
    int n = 0;
    for (const std::string& folder : folders) {
        char real[PATH_MAX];
        if (n == 2 || realpath(folder.c_str(), real) == nullptr)
            continue;
        if (n == 1 && found[0] == real)
            continue;
        found[n++] = real;
    }
    second = found[1];
    return found[0];
}

pid_t HolderIn(int fd) {
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    const long pid = std::strtol(text, nullptr, 10);
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// A new file beside the lock that holds `pid` as HDB UUCP writes it (ten characters,
// right-aligned, and a newline), so the lock appears whole or not at all; empty on failure.
std::string WriteLockBeside(const std::string& lock, pid_t pid) {
    const std::string temporary = lock + "." + std::to_string(pid) + ".tmp";
    unlink(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return {};
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
    bool ok = write(fd, text, static_cast<std::size_t>(length)) == length;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        const int error = errno;
        unlink(temporary.c_str());
        errno = error;
        return {};
    }
    return temporary;
}

// Links a new lock file of this process to the lock's name. errno EEXIST when a lock is there.
bool MakeLock(const std::string& lock) {
    const std::string temporary = WriteLockBeside(lock, getpid());
    if (temporary.empty())
        return false;
    const bool ok = link(temporary.c_str(), lock.c_str()) == 0;
    const int error = errno;
    unlink(temporary.c_str());
    errno = error;
    return ok;
}

enum class TakeOver { kTaken, kLive, kOwn, kChanged, kFailed };

// Takes over the lock at `lock` if its process has ended. Each tool that tries holds an flock on
// the lock file while it looks, so only one sees it stale and still under its name; that one
// renames its own lock over it, and the lock file never goes away in between. The others then
// find the name leading to another file and look again. The flock is waited for a moment only:
// nobody holds it longer than a look and a rename.
TakeOver TakeOverStale(const std::string& lock, pid_t& holder) {
    const int fd = open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? TakeOver::kChanged : TakeOver::kFailed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    bool locked = false;
    while (!(locked = flock(fd, LOCK_EX | LOCK_NB) == 0) && errno == EWOULDBLOCK &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    struct stat open_lock {};
    struct stat named {};
    TakeOver result = TakeOver::kFailed;
    if (!locked) {
        errno = EWOULDBLOCK;
    } else if (fstat(fd, &open_lock) != 0 || stat(lock.c_str(), &named) != 0 ||
               open_lock.st_dev != named.st_dev || open_lock.st_ino != named.st_ino) {
        result = TakeOver::kChanged;
    } else if ((holder = HolderIn(fd)) == getpid()) {
        result = TakeOver::kOwn;
    } else if (Alive(holder)) {
        result = TakeOver::kLive;
    } else if (const std::string mine = WriteLockBeside(lock, getpid()); !mine.empty()) {
        if (rename(mine.c_str(), lock.c_str()) == 0) {
            result = TakeOver::kTaken;
        } else {
            const int error = errno;
            unlink(mine.c_str());
            errno = error;
        }
    }
    const int error = errno;
    close(fd);
    errno = error;
    return result;
}

}  // namespace

UucpLock::UucpLock(std::vector<std::string> folders)
    : folders_(folders.empty() ? kSystemFolders : std::move(folders)) {}

std::string UucpLock::Folder() {
    std::string second;
    return FirstFolder(kSystemFolders, second);
}

std::string UucpLock::FileName(const std::string& device) {
    char real[PATH_MAX];
    const std::string name = realpath(device.c_str(), real) != nullptr ? real : device;
    return "LCK.." + name.substr(name.rfind('/') + 1);
}

pid_t UucpLock::ReadHolder(const std::string& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    const pid_t holder = HolderIn(fd);
    close(fd);
    return holder;
}

bool UucpLock::Take(const std::string& device, pid_t& holder, std::string& file,
                    std::string& unmade) {
    Release();
    unmade.clear();
    std::string second;
    const std::string first = FirstFolder(folders_, second);
    const std::string name = FileName(device);
    // A tool that keeps its locks in the other folder is honoured too.
    for (const std::string& folder : {first, second}) {
        if (folder.empty())
            continue;
        file = folder + "/" + name;
        holder = ReadHolder(file);
        if (holder != getpid() && Alive(holder))
            return false;
    }
    if (first.empty())
        return true;
    file = first + "/" + name;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (MakeLock(file)) {
            made_ = file;
            return true;
        }
        if (errno != EEXIST)
            break;
        switch (TakeOverStale(file, holder)) {
            case TakeOver::kTaken:
                made_ = file;
                return true;
            case TakeOver::kLive:
                return false;
            case TakeOver::kOwn:
                return true;  // this process's own: exclusive use decides
            case TakeOver::kChanged:
                continue;  // taken or let go meanwhile: look again
            case TakeOver::kFailed:
                break;
        }
        break;
    }
    unmade = "cannot make " + file + ": " + std::strerror(errno);
    return true;
}

void UucpLock::Release() {
    if (made_.empty())
        return;
    if (ReadHolder(made_) == getpid())
        unlink(made_.c_str());
    made_.clear();
}

}  // namespace serial
