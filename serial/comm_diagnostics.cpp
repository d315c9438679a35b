// Reasons for the diagnostics: strerror, with the cause spelled out where strerror's words
// would mislead a technician (a held lock is not "temporarily unavailable" to them).
#include "serial/comm_diagnostics.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace serial {

namespace {

// The group whose members may read and write the device when this process is not one of
// them; empty when joining a group would not help (or the device cannot be looked at).
std::string GroupNotJoined(const std::string& device) {
    struct stat st {};
    if (device.empty() || stat(device.c_str(), &st) != 0 ||
        (st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) || getegid() == st.st_gid)
        return {};
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    const int count = getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end())
        return {};
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(4096);
    if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr)
        return found->gr_name;
    return std::to_string(st.st_gid);
}

}  // namespace

std::string OpenFailureReason(int error, const std::string& device) {
    switch (error) {
        case EWOULDBLOCK:  // the exclusive lock of another program
        case EBUSY:        // its TIOCEXCL
            return "in use by another program";
        case ENOTTY:
            return "not a terminal (a serial device is needed)";
        case EACCES:
        case EPERM:
            // Joining the group takes effect at the next login: the processes running now
            // keep the groups they started with.
            if (const std::string group = GroupNotJoined(device); !group.empty())
                return std::string(std::strerror(error)) + " (this user is not in group " + group +
                       ", which may use the device: sudo usermod -aG " + group +
                       " $USER, then log in again)";
            return std::string(std::strerror(error)) +
                   " (this user needs read and write access: see ls -l on the device and its "
                   "group, usually dialout)";
        case ENXIO:
        case ENODEV:
        case EIO:
            return std::string(std::strerror(error)) +
                   " (is there serial hardware behind this device?)";
        default:
            return std::strerror(error);
    }
}

std::string TransferFailureReason(int error) {
    if (error == EIO)
        return std::string(std::strerror(error)) +
               " (the device hung up or was unplugged, or has no hardware behind it)";
    return std::strerror(error);
}

}  // namespace serial
