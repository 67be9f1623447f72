#pragma once

#include <functional>

namespace tarvenor::test {

/// Runs body in a child process that has no more rights than a plain user: as root, the child
/// drops to nobody first. The child's exit code is body's answer; -1 when the child could not
/// drop its rights or did not end normally.
int asUnprivilegedUser(const std::function<int()>& body);

} // namespace tarvenor::test
