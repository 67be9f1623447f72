#pragma once

#include <sys/types.h>

namespace tarvenor {

/// Asks every process in group to end (SIGTERM). False when none is left.
bool askGroupToEnd(pid_t group);

/// Ends whatever is still left in group (SIGKILL). True when something was left.
bool endWhatIsLeftOfGroup(pid_t group);

/// Whether any process is left in group.
bool groupHasProcesses(pid_t group);

} // namespace tarvenor
