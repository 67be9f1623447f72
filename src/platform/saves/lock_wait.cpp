#include "platform/saves/lock_wait.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace tarvenor {
namespace {

/// A signal whose handler does nothing, installed without SA_RESTART: it only ends a wait.
int wakeSignal()
{
    static const int signal = [] {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGRTMIN + 5, &action, nullptr);
        return SIGRTMIN + 5;
    }();
    return signal;
}

timespec toTimespec(std::chrono::nanoseconds span)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((span - seconds).count())};
}

bool busy(int err)
{
    return err == EWOULDBLOCK || err == EAGAIN || err == EACCES;
}

/// A timer on this thread ends the waiting take at the deadline. It fires again every few
/// milliseconds after that, should the first signal come just before the wait began.
LockWait waitWithTimer(const std::function<int(bool)>& take,
                       std::chrono::steady_clock::time_point deadline)
{
    const int signal = wakeSignal();
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal;
    event._sigev_un._tid = static_cast<pid_t>(::gettid()); // glibc names no field for it
    timer_t timer{};
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
        return LockWait::Unsupported;
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, signal);
    sigset_t before;
    ::pthread_sigmask(SIG_UNBLOCK, &wake, &before);
    const auto left = deadline - std::chrono::steady_clock::now();
    itimerspec when{};
    when.it_value = toTimespec(std::max(left, std::chrono::steady_clock::duration(1)));
    when.it_interval = toTimespec(std::chrono::milliseconds(5));
    ::timer_settime(timer, 0, &when, nullptr);
    LockWait outcome = LockWait::Busy;
    for (;;) {
        if (take(true) == 0) {
            outcome = LockWait::Held;
            break;
        }
        if (errno != EINTR) {
            outcome = LockWait::Unsupported;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    ::timer_delete(timer);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return outcome;
}

} // namespace

LockWait waitForLock(const std::function<int(bool)>& take,
                     std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (take(false) == 0)
            return LockWait::Held;
        if (errno == EINTR)
            continue;
        if (!busy(errno))
            return LockWait::Unsupported;
        break;
    }
    if (std::chrono::steady_clock::now() >= deadline)
        return LockWait::Busy;
    if (const LockWait waited = waitWithTimer(take, deadline); waited != LockWait::Unsupported)
        return waited;
    // No timer to be had: look again every few milliseconds until the deadline.
    for (;;) {
        if (take(false) == 0)
            return LockWait::Held;
        if (!busy(errno) && errno != EINTR)
            return LockWait::Unsupported;
        if (std::chrono::steady_clock::now() >= deadline)
            return LockWait::Busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace tarvenor
