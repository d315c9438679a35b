// UUCP lock files: the convention serial tools such as minicom and cu share to keep off a port
// another one uses. A file LCK..<device name> in the system's lock folder holds the pid of the
// process using the device. flock and TIOCEXCL keep others off while the port is open; this
// also keeps the tool off a port that such a tool holds, and those tools off the camera's port,
// root included.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace serial {

class UucpLock {
  public:
    // The lock folders: the system's (/run/lock, else /var/lock) unless `folders` names others.
    explicit UucpLock(std::vector<std::string> folders = {});
    ~UucpLock() { Release(); }
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;

    // Takes the lock of `device` (a link is followed to the device's own name). False when a
    // live process holds it: `holder` is its pid and `file` the lock file. A lock whose process
    // has ended is stale and taken over at once: this process's own lock file takes its place
    // by a rename, under an flock of the stale one and after a look whether it is still the one
    // there, so of two tools taking it over at the same moment one holds the port and the other
    // is refused. A lock this process holds already is left to the other checks. A lock file
    // that cannot be made (a lock folder this user may not write, a full disk) takes nothing:
    // true, and `unmade` says why.
    bool Take(const std::string& device, pid_t& holder, std::string& file, std::string& unmade);
    // Removes the lock file if this object made it and it still holds this process's pid.
    void Release();

    // The system's lock folder, where this process's lock goes: /run/lock, else /var/lock;
    // empty when neither exists. A lock in the other one, where both exist apart, is honoured.
    static std::string Folder();
    // LCK.. plus the device's name without its folders, as the other tools name it.
    static std::string FileName(const std::string& device);
    // The pid a lock file holds (ASCII, as HDB UUCP writes it); 0 when none can be read.
    static pid_t ReadHolder(const std::string& file);

  private:
    std::vector<std::string> folders_;
    std::string made_;  // the lock file this object made, empty when none
};

}  // namespace serial
