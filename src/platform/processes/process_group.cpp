#include "platform/processes/process_group.h"

#include <csignal>

namespace tarvenor {

// A group of one's own never has the id 1 or less: those would name every process, or this
// process's own group.
bool askGroupToEnd(pid_t group)
{
    return group > 1 && ::kill(-group, SIGTERM) == 0;
}

bool endWhatIsLeftOfGroup(pid_t group)
{
    return group > 1 && ::kill(-group, SIGKILL) == 0;
}

bool groupHasProcesses(pid_t group)
{
    return group > 1 && ::kill(-group, 0) == 0;
}

} // namespace tarvenor
