#include "platform/files/cache_file.h"

#include "platform/files/read_at.h"
#include "platform/saves/save_temporaries.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {

std::optional<std::string> readCacheFile(const std::filesystem::path& file, std::size_t most)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> content;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
        && static_cast<std::size_t>(st.st_size) <= most) {
        std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
        if (readAt(fd, 0, bytes.data(), bytes.size()) == bytes.size())
            content = std::move(bytes);
    }
    ::close(fd);
    return content;
}

bool storeCacheFile(const std::filesystem::path& file, std::string_view content)
{
    const std::filesystem::path dir = file.parent_path();
    removeStaleTemporaries(dir, file.filename().string());
    const Temporary temporary = makeTemporary(dir, file.filename().string());
    if (temporary.fd < 0)
        return false;
    const bool written = writeAll(temporary.fd, content) && ::fsync(temporary.fd) == 0;
    ::close(temporary.fd);
    if (!written || std::rename(temporary.path.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.path.c_str());
        return false;
    }
    syncFolder(dir);
    return true;
}

CacheLock::CacheLock(const std::filesystem::path& file)
{
    std::filesystem::path lock = file;
    lock += ".lock";
    const int fd =
        ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        // No lock can be had here (its name taken by a folder or a link): a cache never stored
        // costs every scan, a store that another overlaps costs at most what that one read.
        m_unlocked = true;
        return;
    }
    // Another scanner holds it only while it reads and writes the cache, a moment; one that was
    // stopped in between (the deep check, held for a game) is not waited for long.
    constexpr int kTries = 200;
    for (int i = 0; i < kTries; ++i) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_unlocked = true; // a file system without locks (an NFS home without lockd)
            break;
        }
        const timespec pause{0, 10'000'000};
        ::nanosleep(&pause, nullptr);
    }
    ::close(fd);
}

CacheLock::~CacheLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace tarvenor
