// Runs part of a test in a forked child that may become another user, start a session of its
// own or take a controlling terminal without changing the test process. The child's answer is
// a text handed back through a pipe.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testsupport {

// What `body` (called in the child, returning std::string) returned; a child that ended any
// other way gives "(the child failed, status N)".
template <typename Body>
std::string InChild(Body body) {
    int out[2];
    if (pipe(out) != 0)
        return "(no pipe)";
    const pid_t child = fork();
    if (child < 0)
        return "(no child)";
    if (child == 0) {
        close(out[0]);
        const std::string answer = body();
        _exit(write(out[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size())
                  ? 0
                  : 1);
    }
    close(out[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "(the child failed, status " + std::to_string(status) + ")";
    return answer;
}

}  // namespace testsupport
