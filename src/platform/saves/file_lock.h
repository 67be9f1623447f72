#pragma once

#include <chrono>

namespace tarvenor {

/// How taking the lock of a settings file went.
enum class FileLockOutcome {
    Held,
    Saving,      ///< another save kept it for the whole timeout
    HeldByOther, ///< another program's write lock stood in the way: not a launcher's save
    /// Only read locks stood in the way, past the time a launcher's read takes: whoever holds
    /// them may only read the file, and holds up no save (see SaveMark).
    ReadersOnly,
    Unsupported, ///< the file system takes no such locks: the caller goes on without
};

/// Locks the whole file open on fd: shared for a read, exclusive for a save (fd open for
/// writing). The lock is the file's own, so every link to it shares it, and it ends when fd is
/// closed. Only a program that may write the file can hold it exclusively, so a read waits only
/// for a save. A save waits up to timeout for another save, but not for a reader's lock held
/// longer than a read takes: whoever holds that may only read the file, and the save is told so
/// (ReadersOnly) rather than given the lock.
FileLockOutcome lockFile(int fd, bool exclusive, std::chrono::milliseconds timeout);

/// How long a save waits for another launcher's save before it gives up and says so.
inline constexpr std::chrono::milliseconds kSaveLockTimeout{1000};

/// How long a read waits for a save under way before it reads past it (the journal then says
/// what the file is becoming), and a save for a reader's lock: no one who cannot write the file
/// holds up the launcher for longer.
inline constexpr std::chrono::milliseconds kReaderPatience{100};

} // namespace tarvenor
