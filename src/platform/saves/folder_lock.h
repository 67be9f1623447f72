#pragma once

#include <chrono>
#include <filesystem>

namespace tarvenor {

/// An advisory lock over the creation of a file in one folder, held until it is destroyed.
/// Launchers that would create the same settings file take it, so that the second one finds the
/// file the first made. A file that exists is locked itself (see FileLock).
class FolderLock {
public:
    /// Waits up to timeout for folder's own lock (a rename inside it never replaces it). Where
    /// the folder cannot carry one (a folder we may not read, a file system without flock), the
    /// caller goes on unlocked; failed() is set only when another holder kept the lock past the
    /// timeout.
    FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds timeout);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    /// True when another holder kept the lock for the whole timeout.
    bool failed() const { return m_failed; }
    /// True when the folder could carry no lock, so the caller went on without one.
    bool unlocked() const { return m_fd < 0 && !m_failed; }

private:
    int m_fd = -1;
    bool m_failed = false;
};

} // namespace tarvenor
