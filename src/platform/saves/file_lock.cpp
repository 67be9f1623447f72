#include "platform/saves/file_lock.h"

#include "platform/saves/lock_wait.h"
#include "platform/saves/save_steps.h"

#include <algorithm>
#include <fcntl.h>

namespace tarvenor {
namespace {

int takeLock(int fd, short type, bool wait)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET; // start 0, length 0: the whole file, however long it grows
    return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
}

/// The kind of lock that stands in the way of an exclusive one now: F_WRLCK for another save,
/// F_RDLCK for readers only or for another program's lock, F_UNLCK for none. Launchers lock
/// with open file description locks, which the kernel reports with no process (-1); a write
/// lock that names its process was taken the classic way, by some other program.
short conflictingLock(int fd)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return F_UNLCK;
    if (probe.l_type == F_WRLCK && probe.l_pid > 0)
        return F_RDLCK;
    return probe.l_type;
}

FileLockOutcome outcomeOf(LockWait wait)
{
    switch (wait) {
    case LockWait::Held:
        return FileLockOutcome::Held;
    case LockWait::Busy:
        return FileLockOutcome::Saving;
    case LockWait::Unsupported:
        break;
    }
    return FileLockOutcome::Unsupported;
}

} // namespace

FileLockOutcome lockFile(int fd, bool exclusive, std::chrono::milliseconds timeout)
{
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + timeout;
    const short type = exclusive ? F_WRLCK : F_RDLCK;
    auto take = [fd, type](bool wait) { return takeLock(fd, type, wait); };
    if (!exclusive)
        return outcomeOf(waitForLock(take, deadline));
    // A launcher's read holds its lock for a moment; a reader's lock held past that is someone
    // else's, and only another save is worth the whole wait.
    const auto readerDeadline = start + std::min(timeout, kReaderPatience);
    for (;;) {
        const LockWait first = waitForLock(take, std::min(readerDeadline, deadline));
        if (first != LockWait::Busy)
            return outcomeOf(first);
        switch (conflictingLock(fd)) {
        case F_RDLCK:
            return FileLockOutcome::HeldByOther;
        case F_WRLCK: {
            reachSaveStep(SaveStep::WaitingForAnotherSave);
            const LockWait rest = waitForLock(take, deadline);
            if (rest == LockWait::Busy && conflictingLock(fd) == F_RDLCK)
                return FileLockOutcome::HeldByOther;
            return outcomeOf(rest);
        }
        default:
            if (std::chrono::steady_clock::now() >= deadline)
                return FileLockOutcome::Saving;
            break; // freed meanwhile: take it
        }
    }
}

} // namespace tarvenor
