#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace tarvenor {

/// An advisory lock over the saves of the files in one folder, held until it is destroyed.
/// Launchers that share a program folder take it around every read-change-write, so their
/// saves follow one another and none loses the other's change.
class FolderLock {
public:
    enum class Mode { Shared, Exclusive };

    /// Waits up to timeout for the lock of folder. The lock is the folder's own (a rename inside
    /// it never replaces it); where the folder cannot carry one, a lock file in the user's state
    /// folder stands for it. Where neither can be had for want of a place, the caller goes on
    /// unlocked: failed() is set only when another holder kept the lock past the timeout.
    FolderLock(const std::filesystem::path& folder, Mode mode, std::chrono::milliseconds timeout);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    /// True when another holder kept the lock for the whole timeout.
    bool failed() const { return m_failed; }

private:
    int m_fd = -1;
    bool m_failed = false;
};

/// How long a save waits for another launcher's save before it gives up and says so.
inline constexpr std::chrono::milliseconds kSaveLockTimeout{1000};

} // namespace tarvenor
