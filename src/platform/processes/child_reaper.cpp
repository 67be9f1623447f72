#include "platform/processes/child_reaper.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvenor {
namespace {

enum SlotState : int { Free, Running, Ended };

struct Slot {
    std::atomic<pid_t> pid{0};
    std::atomic<int> status{0};
    std::atomic<int> state{Free};
    std::atomic<bool> busy{false}; ///< held around waitpid, so one reaper alone hears the status
};

// A fixed table, because the signal handler may neither allocate nor lock. Far more slots than
// emulators anyone runs at once.
std::array<Slot, 256> g_children{};
struct sigaction g_previous {};
std::once_flag g_installed;
int g_notifyPipe[2] = {-1, -1};

/// Collects ended children. The handler may run on any thread, so each slot's waitpid happens
/// under its own spin lock; the main thread blocks SIGCHLD while it holds one, so the handler
/// never waits on a lock that its own thread holds.
void reapEndedChildren(bool inHandler)
{
    const int savedErrno = errno;
    sigset_t childSignal;
    sigset_t previousMask;
    if (!inHandler) {
        sigemptyset(&childSignal);
        sigaddset(&childSignal, SIGCHLD);
        ::pthread_sigmask(SIG_BLOCK, &childSignal, &previousMask);
    }
    bool anyEnded = false;
    for (Slot& slot : g_children) {
        const pid_t pid = slot.pid.load();
        if (pid <= 0 || slot.state.load() != Running)
            continue;
        while (slot.busy.exchange(true)) {
        }
        int status = 0;
        const pid_t answer = slot.state.load() == Running ? ::waitpid(pid, &status, WNOHANG) : 0;
        if (answer == pid || (answer < 0 && errno == ECHILD)) {
            // ECHILD: someone else collected it, and how it ended is not known.
            slot.status.store(answer == pid ? status : -1);
            slot.state.store(Ended);
            anyEnded = true;
        }
        slot.busy.store(false);
    }
    if (!inHandler)
        ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    if (anyEnded && g_notifyPipe[1] >= 0) {
        const char byte = 1;
        // A full pipe already says that something ended.
        [[maybe_unused]] const ssize_t n = ::write(g_notifyPipe[1], &byte, 1);
    }
    errno = savedErrno;
}

void onChildSignal(int signal, siginfo_t* info, void* context)
{
    reapEndedChildren(true);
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
    if (::pipe2(g_notifyPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_notifyPipe[0] = g_notifyPipe[1] = -1;
    struct sigaction action {};
    action.sa_sigaction = onChildSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGCHLD, &action, &g_previous);
}

bool track(pid_t pid)
{
    for (Slot& slot : g_children) {
        int free = Free;
        if (slot.state.load() != Free || slot.pid.load() != 0)
            continue;
        pid_t empty = 0;
        if (!slot.pid.compare_exchange_strong(empty, pid))
            continue;
        slot.status.store(0);
        slot.state.compare_exchange_strong(free, Running);
        return true;
    }
    return false;
}

} // namespace

bool canReapAnother()
{
    return std::any_of(g_children.begin(), g_children.end(),
                       [](const Slot& slot) { return slot.state.load() == Free; });
}

void reapWhenDone(pid_t pid)
{
    std::call_once(g_installed, installHandler);
    // The caller asked canReapAnother first; a slot that holds an end nobody took yet is
    // never given away, or that end would go unheard.
    track(pid);
    // The child may have ended before it was in the table, and its signal found nothing.
    reapEndedChildren(false);
}

int childEndNotifier()
{
    return g_notifyPipe[0];
}

bool whileUnreaped(pid_t pid, const std::function<void()>& act)
{
    if (pid <= 0)
        return false;
    // The handler may run on this thread too: it must never spin on a slot this thread holds.
    sigset_t childSignal;
    sigset_t previousMask;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    ::pthread_sigmask(SIG_BLOCK, &childSignal, &previousMask);
    bool held = false;
    for (Slot& slot : g_children) {
        if (slot.pid.load() != pid || slot.state.load() != Running)
            continue;
        while (slot.busy.exchange(true)) {
        }
        // Only a slot's holder waits for its child: while held, nobody collects it.
        held = slot.pid.load() == pid && slot.state.load() == Running;
        if (held)
            act();
        slot.busy.store(false);
        break;
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    if (held)
        reapEndedChildren(false); // a child that ended meanwhile is heard now
    return held;
}

std::vector<ChildEnd> takeEndedChildren()
{
    if (g_notifyPipe[0] >= 0) {
        char drain[64];
        while (::read(g_notifyPipe[0], drain, sizeof drain) > 0) {
        }
    }
    std::vector<ChildEnd> ended;
    for (Slot& slot : g_children) {
        if (slot.state.load() != Ended)
            continue;
        ended.push_back({slot.pid.load(), slot.status.load()});
        slot.pid.store(0);
        slot.state.store(Free);
    }
    return ended;
}

} // namespace tarvenor
