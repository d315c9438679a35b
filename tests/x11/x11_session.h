// A desktop of its own for a test program: a virtual X server on a free display (Xvfb
// -displayfd) with a small window manager (openbox), so that focus, activation, window
// decorations and pixels are the real X11 ones. Both are stopped by pid when the session ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

class X11Session {
  public:
    // Starts the server and the window manager and points DISPLAY at them; Display() is empty
    // when the server did not start.
    X11Session() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        server_ = Spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten",
                         "tcp", "-noreset"},
                        fds[1]);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return;
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
        manager_ = Spawn({"openbox", "--sm-disable"}, -1);
        // A window mapped before the manager has taken the screen is taken over half-way.
        for (int attempt = 0; attempt < 100 && !ManagerReady(); ++attempt)
            usleep(50 * 1000);
    }
    ~X11Session() {
        for (pid_t pid : {manager_, server_}) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    const std::string& Display() const { return display_; }

  private:
    // The window manager says it manages the screen by a property on the root window.
    static bool ManagerReady() {
        FILE* out = popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
        if (out == nullptr)
            return false;
        char line[256] = {};
        const bool ready =
            fgets(line, sizeof line, out) != nullptr && std::strstr(line, "window id") != nullptr;
        pclose(out);
        return ready;
    }

    // The child keeps `keep` open (the server writes its display number there); its output
    // goes nowhere, so the test's own output stays readable.
    static pid_t Spawn(const std::vector<std::string>& argv, int keep) {
        const pid_t pid = fork();
        if (pid != 0)
            return pid;
        // Ends with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        for (int f = 3; f < 256; ++f) {
            if (f != keep)
                close(f);
        }
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }

    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string display_;
};

}  // namespace testsupport
