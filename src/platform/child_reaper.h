#pragma once

#include <sys/types.h>

namespace tarvenor {

/// Reaps pid as soon as it ends, from a SIGCHLD handler, so that a started program never lingers
/// as a zombie of the launcher. Children that others started are left to them.
void reapWhenDone(pid_t pid);

} // namespace tarvenor
