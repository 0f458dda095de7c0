/*
 * Runs a body as user and group 65534 in a forked child when this process is root, and in this
 * process otherwise. The child's exit code becomes the body's result, or -1 when the fork, the
 * wait or the drop of rights fails.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qltest {

namespace {
enum : int { kChildCannotDrop = 200 };
}

int runUnprivileged(const std::function<int()>& body)
{
    if (::geteuid() != 0)
        return body();
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(kChildCannotDrop);
        // The child exits with 250 if the body does not return and 251 if it throws. _exit skips
        // the exit handlers and destructors the child inherited from the parent.
        int rc = 250;
        try {
            rc = body();
        } catch (...) {
            rc = 251;
        }
        ::_exit(rc);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == kChildCannotDrop ? -1 : WEXITSTATUS(status);
}

} // namespace qltest
