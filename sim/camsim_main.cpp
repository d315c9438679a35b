// camsim: the virtual camera as a program, for running the tool by hand and for end-to-end
// tests that start and stop it by pid. Standard output carries only the line's path.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "camadjust/version.h"
#include "link/line_trace.h"
#include "serial/end_signals.h"
#include "sim/camera_server.h"
#include "sim/camera_start.h"
#include "sim/camsim_options.h"
#include "sim/jig.h"
#include "sim/pty_camera.h"
#include "sim/replay.h"
#include "sim/tty_setup.h"
#include "transactions/trace_words.h"

namespace {

// End of file on standard input ends camsim only when someone holds the other end: a pipe,
// a socket, or the terminal with camsim in the foreground (a background job reading the
// terminal would be stopped). /dev/null or a file gives end of file at once and is ignored.
bool StdinSignalsEnd() {
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) != 0)
        return false;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return true;
    return isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

}  // namespace

int main(int argc, char** argv) {
    // Ctrl+C, a kill or a hang-up end the serving loop below, which saves the EEPROMs asked
    // for; a second one ends camsim at once.
    serial::InstallEndSignals({.restart = false, .ignore_sigpipe = true});
    sim::CamsimOptions options;
    const std::string error =
        sim::ParseCamsimOptions(std::vector<std::string>(argv + 1, argv + argc), options);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\nTry camsim --help.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(sim::CamsimUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("camsim %s\n", camadjust::kVersion);
        return 0;
    }

    // The server's end (the line hung up for good) wakes the loop as a signal does.
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("camsim: pipe");
        return 1;
    }

    // The EEPROMs as the files given say, before the line is served; a jig's cameras each
    // as their line of the jig file says.
    sim::CameraStart start(options);
    if (const std::string load_error = start.Load(); !load_error.empty()) {
        std::fprintf(stderr, "camsim: %s\n", load_error.c_str());
        return 1;
    }
    std::vector<sim::JigCamera> jig_cameras;
    if (!options.jig.empty()) {
        const std::string jig_error = sim::ReadJig(options.jig, options, jig_cameras);
        if (!jig_error.empty()) {
            std::fprintf(stderr, "camsim: %s\n", jig_error.c_str());
            return 1;
        }
    }

    sim::ServerOptions server_options;
    server_options.id = options.id;
    server_options.prepare = [&start](sim::Camera& camera) { start.Prepare(camera); };
    // A recorded session: the camera's side of it, and its identification from the start.
    std::unique_ptr<sim::Replay> replay;
    if (!options.replay.empty()) {
        std::string replay_error;
        replay = sim::Replay::Load(options.replay,
                                   {.timing = options.replay_timing,
                                    .strict = options.replay_strict,
                                    .words = trans::TraceWords(),
                                    .say =
                                        [](const std::string& line) {
                                            std::fputs(("camsim: " + line + "\n").c_str(), stderr);
                                        }},
                                   replay_error);
        if (!replay) {
            std::fprintf(stderr, "camsim: %s\n", replay_error.c_str());
            return 2;
        }
        if (!replay->id().empty())
            server_options.id = replay->id();
        server_options.replay = replay.get();
    }
    // The camera's side of the line, in the line trace's form: the tool's --trace of the same
    // run reads alike.
    std::unique_ptr<camlink::LineTrace> trace;
    if (options.verbose) {
        trace = camlink::LineTrace::ToDescriptor(
            STDERR_FILENO, {.words = trans::TraceWords(),
                            .program = std::string("camsim ") + camadjust::kVersion,
                            .port = options.device.empty() ? "its pseudo-terminal" : options.device,
                            .write_at_once = true});
        server_options.trace = trace.get();
    }
    const int wake_write = wake[1];
    server_options.on_end = [wake_write] {
        const char b = 'e';
        (void)!write(wake_write, &b, 1);
    };

    std::unique_ptr<sim::CameraServer> server;
    std::string path;
    try {
        if (options.line == sim::CamsimOptions::Line::kPty) {
            auto pty = std::make_unique<sim::PtyCamera>(server_options);
            path = pty->SlavePath();
            server = std::move(pty);
        } else {
            std::string open_error;
            const int fd = sim::OpenCameraDevice(options.device, open_error);
            if (fd < 0) {
                std::fprintf(stderr, "camsim: %s\n", open_error.c_str());
                return 1;
            }
            server = std::make_unique<sim::CameraServer>(fd, -1, server_options);
            path = options.device;
        }
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "camsim: %s\n", e.what());
        return 1;
    }
    // The jig is empty before the line's path is told, so the tool finds it as it is.
    std::unique_ptr<sim::Jig> jig;
    if (!jig_cameras.empty()) {
        jig = std::make_unique<sim::Jig>(
            *server, std::move(jig_cameras), [](const std::string& said) {
                std::fprintf(stderr, "camsim: jig: %s\n", said.c_str());
            });
    }
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);

    bool watch_stdin = StdinSignalsEnd();
    for (;;) {
        pollfd fds[3] = {{serial::EndSignalDescriptor(), POLLIN, 0},
                         {wake[0], POLLIN, 0},
                         {STDIN_FILENO, POLLIN, 0}};
        const int r = poll(fds, watch_stdin ? 3 : 2, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents != 0 || fds[1].revents != 0)
            break;
        if (watch_stdin && fds[2].revents != 0) {
            char buffer[256];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                watch_stdin = false;
        }
    }
    // The camera on the jig goes, its files written, before the line stops. A strict replay
    // the tool left: the session did not go as recorded.
    int status = replay && replay->Silent() ? 1 : 0;
    if (jig && !jig->Stop())
        status = 1;
    server->Stop();
    if (trace) {
        trace->Flush();
        std::fprintf(stderr, "camsim: stopped\n");
    }

    // camsim's one camera keeps what the tool wrote, in the files asked for.
    const std::string save_error =
        jig ? std::string()
            : server->Access([&start](const sim::Camera& camera) { return start.Save(camera); });
    if (!save_error.empty()) {
        std::fprintf(stderr, "camsim: %s\n", save_error.c_str());
        status = 1;
    }
    return status;
}
