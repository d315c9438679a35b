/*
 * Opens a path for writing without blocking or taking it as the controlling terminal, returning
 * the descriptor or -1 with a short reason.
 */
#include "link/output_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace camlink {

int OpenOutputFile(const std::string& path, int flags, std::string* why) {
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0666);
    if (fd < 0)
        *why = errno == ENXIO ? "a FIFO nobody reads" : std::strerror(errno);
    return fd;
}

}  // namespace camlink
