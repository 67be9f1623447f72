#pragma once

#include <csignal>
#include <sys/types.h>

namespace tarvenor {

/// Sends signal (SIGTERM asks to end, SIGKILL ends at once) to the game whose pidfd is gameEnd,
/// and to its process group (led by the game), which has the id group. The group is signalled
/// only while the game, a child given to reapWhenDone, still runs and cannot be reaped meanwhile:
/// then the group's id can be no other program's. A game that is not such a child is signalled
/// alone, through its pidfd. False when nothing was signalled.
bool signalGame(int gameEnd, pid_t group, int signal = SIGTERM);

/// Whether any process is left in group.
bool groupHasProcesses(pid_t group);

} // namespace tarvenor
