#include "platform/saves/folder_lock.h"

#include "platform/files/state_folder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tarvenor {
namespace {

/// A lock file in the state folder that stands for folder, named by its device and inode.
int openStandInLock(const std::filesystem::path& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return -1;
    const std::filesystem::path locks = ensureUserStateFolder("locks", nullptr);
    if (locks.empty())
        return -1;
    const std::string name =
        "folder-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + ".lock";
    return ::open((locks / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW,
                  0600);
}

enum class Outcome { Held, Busy, Unsupported };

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

/// Takes the lock with a blocking flock, so that the kernel queues this waiter with the others,
/// and a timer on this thread ends the wait at the deadline. The timer fires again every few
/// milliseconds after that, should the first signal come just before the wait began.
Outcome waitForLock(int fd, int operation, std::chrono::steady_clock::time_point deadline)
{
    const int signal = wakeSignal();
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal;
    event._sigev_un._tid = static_cast<pid_t>(::gettid()); // glibc names no field for it
    timer_t timer{};
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
        return Outcome::Unsupported;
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
    Outcome outcome = Outcome::Busy;
    for (;;) {
        if (::flock(fd, operation) == 0) {
            outcome = Outcome::Held;
            break;
        }
        if (errno != EINTR) {
            outcome = Outcome::Unsupported;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    ::timer_delete(timer);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return outcome;
}

Outcome lockWithin(int fd, int operation, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return Outcome::Held;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return Outcome::Unsupported;
        break;
    }
    const Outcome waited = waitForLock(fd, operation, deadline);
    if (waited != Outcome::Unsupported)
        return waited;
    // No timer to be had: look again every few milliseconds until the deadline.
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return Outcome::Held;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Outcome::Unsupported;
        if (std::chrono::steady_clock::now() >= deadline)
            return Outcome::Busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, Mode mode,
                       std::chrono::milliseconds timeout)
{
    const int operation = mode == Mode::Shared ? LOCK_SH : LOCK_EX;
    // A folder opened for reading takes a flock on local file systems; a folder we may not read,
    // or a network file system that maps flock to byte-range locks, needs the stand-in.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = attempt == 0 ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                    : openStandInLock(folder);
        if (fd < 0)
            continue;
        switch (lockWithin(fd, operation, timeout)) {
        case Outcome::Held:
            m_fd = fd;
            return;
        case Outcome::Busy:
            ::close(fd);
            m_failed = true;
            return;
        case Outcome::Unsupported:
            ::close(fd);
            break;
        }
    }
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace tarvenor
