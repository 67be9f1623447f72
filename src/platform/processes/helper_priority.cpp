/*
 * Ties a helper to its starter's life and drops its processor and disk use to idle.
 */
#include "platform/processes/helper_priority.h"

#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarvenor {

void endWithLauncher()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

void becomeIdle()
{
    ::setpriority(PRIO_PROCESS, 0, 19);
    sched_param none{};
    ::sched_setscheduler(0, SCHED_IDLE, &none);
    // The I/O priority packs the class above bit 13, with priority level zero below.
    constexpr int kWhoProcess = 1;
    constexpr int kClassIdle = 3;
    constexpr int kClassShift = 13;
    ::syscall(SYS_ioprio_set, kWhoProcess, 0, kClassIdle << kClassShift);
}

} // namespace tarvenor
