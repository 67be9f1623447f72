#include "child_reaper.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <sys/wait.h>

namespace tarvenor {
namespace {

// A fixed table, because the signal handler may neither allocate nor lock. Far more slots than
// emulators anyone runs at once.
std::array<std::atomic<pid_t>, 256> g_children{};
struct sigaction g_previous {};
std::once_flag g_installed;

void reapEndedChildren()
{
    const int savedErrno = errno;
    for (std::atomic<pid_t>& slot : g_children) {
        pid_t pid = slot.load();
        if (pid <= 0)
            continue;
        const pid_t answer = ::waitpid(pid, nullptr, WNOHANG);
        if (answer == pid || (answer < 0 && errno == ECHILD))
            slot.compare_exchange_strong(pid, 0);
    }
    errno = savedErrno;
}

void onChildSignal(int signal, siginfo_t* info, void* context)
{
    reapEndedChildren();
    // Whoever handled SIGCHLD before us still hears about their own children.
    if ((g_previous.sa_flags & SA_SIGINFO) != 0) {
        if (g_previous.sa_sigaction != nullptr)
            g_previous.sa_sigaction(signal, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
    }
}

void installHandler()
{
    struct sigaction action {};
    action.sa_sigaction = onChildSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGCHLD, &action, &g_previous);
}

bool track(pid_t pid)
{
    for (std::atomic<pid_t>& slot : g_children) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pid))
            return true;
    }
    return false;
}

} // namespace

void reapWhenDone(pid_t pid)
{
    std::call_once(g_installed, installHandler);
    if (!track(pid)) {
        reapEndedChildren();
        track(pid);
    }
    // The child may have ended before it was in the table, and its signal found nothing.
    reapEndedChildren();
}

} // namespace tarvenor
