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

/// Who stands in the way of an exclusive lock now.
enum class Conflict {
    None,
    AnotherSave, ///< a launcher's save: an open file description's write lock
    Writer,      ///< another program's write lock, taken the classic way (it names its process)
    Readers,     ///< read locks only: whoever holds them may only read the file
};

/// Launchers lock with open file description locks, which the kernel reports with no process
/// (-1); a write lock that names its process was taken the classic way, by some other program.
/// Only a program that opened the file for writing can hold a write lock; anyone who may read
/// it can hold a read lock.
Conflict conflictingLock(int fd)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return Conflict::None;
    switch (probe.l_type) {
    case F_WRLCK:
        return probe.l_pid > 0 ? Conflict::Writer : Conflict::AnotherSave;
    case F_RDLCK:
        return Conflict::Readers;
    default:
        return Conflict::None;
    }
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
    // else's, and only a save is worth the whole wait.
    const auto readerDeadline = start + std::min(timeout, kReaderPatience);
    for (;;) {
        const LockWait first = waitForLock(take, std::min(readerDeadline, deadline));
        if (first != LockWait::Busy)
            return outcomeOf(first);
        switch (conflictingLock(fd)) {
        case Conflict::Readers:
            return FileLockOutcome::ReadersOnly;
        case Conflict::Writer:
            return FileLockOutcome::HeldByOther;
        case Conflict::AnotherSave: {
            reachSaveStep(SaveStep::WaitingForAnotherSave);
            const LockWait rest = waitForLock(take, deadline);
            if (rest == LockWait::Busy) {
                switch (conflictingLock(fd)) {
                case Conflict::Readers:
                    return FileLockOutcome::ReadersOnly;
                case Conflict::Writer:
                    return FileLockOutcome::HeldByOther;
                default:
                    break;
                }
            }
            return outcomeOf(rest);
        }
        case Conflict::None:
            if (std::chrono::steady_clock::now() >= deadline)
                return FileLockOutcome::Saving;
            break; // freed meanwhile: take it
        }
    }
}

} // namespace tarvenor
