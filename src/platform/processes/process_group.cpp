#include "platform/processes/process_group.h"

#include "platform/processes/child_reaper.h"

#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarvenor {

// A group of one's own never has the id 1 or less: those would name every process, or this
// process's own group.
bool signalGame(int gameEnd, pid_t group, int signal)
{
    if (gameEnd < 0 || group <= 1)
        return false;
    bool asked = false;
    const bool held = whileUnreaped(group, [&] {
        // A pidfd is readable once its process has ended.
        pollfd game{gameEnd, POLLIN, 0};
        if (::poll(&game, 1, 0) == 0)
            asked = ::kill(-group, signal) == 0;
    });
    if (!held)
        asked = ::syscall(SYS_pidfd_send_signal, gameEnd, signal, nullptr, 0) == 0;
    return asked;
}

bool groupHasProcesses(pid_t group)
{
    return group > 1 && ::kill(-group, 0) == 0;
}

} // namespace tarvenor
