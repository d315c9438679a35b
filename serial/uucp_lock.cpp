// UUCP lock files (see uucp_lock.h).
#include "serial/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace serial {

namespace {

constexpr const char* kFolders[] = {"/run/lock", "/var/lock"};

bool Alive(pid_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// The lock folders that exist, each once (/var/lock is often a link to /run/lock).
std::string FirstFolder(std::string& second) {
    std::string found[2];
    int n = 0;
    for (const char* folder : kFolders) {
        char real[PATH_MAX];
        if (realpath(folder, real) == nullptr)
            continue;
        if (n == 1 && found[0] == real)
            continue;
        found[n++] = real;
    }
    second = found[1];
    return found[0];
}

// Writes `pid` as HDB UUCP does (ten characters, right-aligned, and a newline) into a new file
// beside the lock and links it to the lock's name, so the lock appears whole or not at all.
// errno EEXIST when the lock is there already.
bool MakeLock(const std::string& lock, pid_t pid) {
    const std::string temporary = lock + "." + std::to_string(pid) + ".tmp";
    unlink(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
    bool ok = write(fd, text, static_cast<std::size_t>(length)) == length;
    ok = close(fd) == 0 && ok;
    ok = ok && link(temporary.c_str(), lock.c_str()) == 0;
    const int error = errno;
    unlink(temporary.c_str());
    errno = error;
    return ok;
}

}  // namespace

std::string UucpLock::Folder() {
    std::string second;
    return FirstFolder(second);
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
    char text[32] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return 0;
    const long pid = std::strtol(text, nullptr, 10);
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

bool UucpLock::Take(const std::string& device, pid_t& holder, std::string& file) {
    Release();
    std::string second;
    const std::string first = FirstFolder(second);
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
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (MakeLock(file, getpid())) {
            made_ = file;
            return true;
        }
        if (errno != EEXIST)
            return true;  // a folder this user may not write: no lock file is taken
        holder = ReadHolder(file);
        if (holder == getpid())
            return true;  // this process's own: exclusive use decides
        if (Alive(holder))
            return false;      // taken meanwhile
        unlink(file.c_str());  // stale: its process has ended
    }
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
