#pragma once

#include <functional>
#include <sys/types.h>

namespace tarvenor::test {

/// Runs body in a child process that has no more rights than a plain user: as root, the child
/// drops to nobody first. The child's exit code is body's answer; -1 when the child could not
/// drop its rights or did not end normally.
int asUnprivilegedUser(const std::function<int()>& body);

/// Runs body in a child process as user uid with group gid and no other groups (the test must
/// run as root). The child's exit code is body's answer; -1 as above.
int asUser(uid_t uid, gid_t gid, const std::function<int()>& body);

} // namespace tarvenor::test
