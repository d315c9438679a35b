// Pseudo-terminal set-up. The server keeps one slave descriptor of its own, opened before the
// tool with O_NOCTTY and never read: while it is open the tool can close and reopen the slave
// without the master seeing a hang-up. It does not stand in the way of the tool's exclusive
// open: TIOCEXCL only refuses opens made after it, and the tool's flock is on its own
// descriptor.
#include "sim/pty_camera.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "sim/tty_setup.h"

namespace sim {

PtyCamera::Pty PtyCamera::OpenPty() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        throw std::system_error(errno, std::generic_category(), "posix_openpt");
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        const int e = errno;
        close(master);
        throw std::system_error(e, std::generic_category(), "pseudo-terminal set-up");
    }
    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw from the start, so nothing the camera sends is echoed back to it before the tool
    // sets its own line settings.
    if (slave < 0 || !ConfigureRawLine(slave)) {
        const int e = errno;
        if (slave >= 0)
            close(slave);
        close(master);
        throw std::system_error(e, std::generic_category(), name);
    }
    return {master, slave, name};
}

PtyCamera::PtyCamera(ServerOptions options) : PtyCamera(OpenPty(), std::move(options)) {}

PtyCamera::PtyCamera(Pty pty, ServerOptions options)
    : CameraServer(pty.master, pty.slave, std::move(options)), path_(std::move(pty.path)) {}

}  // namespace sim
