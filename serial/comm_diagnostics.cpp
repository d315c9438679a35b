// Reasons for the diagnostics: strerror, with the cause spelled out where strerror's words
// would mislead a technician (a held lock is not "temporarily unavailable" to them).
#include "serial/comm_diagnostics.h"

#include <cerrno>
#include <cstring>

namespace serial {

std::string OpenFailureReason(int error) {
    switch (error) {
        case EWOULDBLOCK:  // the exclusive lock of another program
        case EBUSY:        // its TIOCEXCL
            return "in use by another program";
        case ENOTTY:
            return "not a terminal (a serial device is needed)";
        case EACCES:
        case EPERM:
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
