#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenor {

/// A cache's whole content, or nullopt when there is none, it is larger than most bytes, or it
/// cannot be read. Never blocks: a FIFO in its place is refused.
std::optional<std::string> readCacheFile(const std::filesystem::path& file, std::size_t most);

/// Puts content in file's place whole, through a new file made durable before it is renamed over
/// it: a reader sees the old content or the new, never a mix, and a crash leaves one of them.
bool storeCacheFile(const std::filesystem::path& file, std::string_view content);

/// Holds file's lock (an advisory lock on a file beside it) while it lives, so that a read, a
/// change and a store of the cache are not mixed with another process's. The store goes ahead
/// only when granted() says so: a lock that another keeps for seconds is given up on, for a cache
/// may go unstored; where no lock can be had at all, the store goes ahead unlocked, as one never
/// stored would cost every scan.
class CacheLock {
public:
    explicit CacheLock(const std::filesystem::path& file);
    ~CacheLock();
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;
    bool granted() const { return m_fd >= 0 || m_unlocked; }

private:
    int m_fd = -1;
    bool m_unlocked = false; ///< no lock can be had where the cache is
};

} // namespace tarvenor
