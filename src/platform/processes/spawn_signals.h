#pragma once

#include <spawn.h>

namespace tarvenor {

/// Sets attributes so that the started program blocks no signal and finds the signals a program
/// relies on at their defaults, whatever its starter ignores or handles; extraFlags are added to
/// the attributes' flags (POSIX_SPAWN_SETSID, say).
void startWithDefaultSignals(posix_spawnattr_t* attributes, short extraFlags = 0);

} // namespace tarvenor
