/*
 * Runs a callback in a forked child and maps the child's exit status to the result.
 * asUnprivilegedUser drops to nobody when root; otherwise it passes the current IDs, and asUser
 * then skips the drop.
 */
#include "unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvenor::test {
namespace {

constexpr uid_t kNobody = 65534;
// Exit code that reports a failed drop. If body itself returns 99, the caller also sees -1.
constexpr int kCouldNotDrop = 99;

} // namespace

int asUnprivilegedUser(const std::function<int()>& body)
{
    return ::geteuid() == 0 ? asUser(kNobody, kNobody, body)
                            : asUser(::geteuid(), ::getegid(), body);
}

int asUser(uid_t uid, gid_t gid, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups, then gid, then uid: once setuid succeeds, the group can no longer be changed.
        if (::geteuid() != uid
            && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            _exit(kCouldNotDrop);
        _exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == kCouldNotDrop)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace tarvenor::test
