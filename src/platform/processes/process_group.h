#pragma once

#include <sys/types.h>

namespace tarvenor {

/// Asks the game whose pidfd is gameEnd, and whose process group (led by the game) has the id
/// group, to end (SIGTERM). The group is signalled only while the game, a child given to
/// reapWhenDone, still runs and cannot be reaped meanwhile: then the group's id can be no other
/// program's. A game that is not such a child is asked alone, through its pidfd. False when
/// nothing was asked.
bool askGameToEnd(int gameEnd, pid_t group);

/// Ends whatever is still left in group (SIGKILL). True when something was left.
bool endWhatIsLeftOfGroup(pid_t group);

/// Whether any process is left in group.
bool groupHasProcesses(pid_t group);

} // namespace tarvenor
