/*
 * Prepares spawn attributes so that a started program begins with an empty signal mask and common
 * signals at their default actions.
 */
#include "platform/processes/spawn_signals.h"

#include <csignal>
#include <initializer_list>

namespace tarvenor {

void startWithDefaultSignals(posix_spawnattr_t* attributes, short extraFlags)
{
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGHUP})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(attributes, &none);
    posix_spawnattr_setsigdefault(attributes, &defaults);
    // Without these two flags, the mask and defaults set above are not applied.
    posix_spawnattr_setflags(attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK
                                                            | POSIX_SPAWN_SETSIGDEF | extraFlags));
}

} // namespace tarvenor
