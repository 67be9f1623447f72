/*
 * Takes an exclusive flock on a folder, waiting until the timeout through waitForLock; when taken,
 * the descriptor is kept and the lock lasts until the destructor closes it. m_failed is set only
 * when another holder outlasted the timeout.
 */
#include "platform/saves/folder_lock.h"

#include "platform/saves/lock_wait.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarvenor {

FolderLock::FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds timeout)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // waitForLock asks for either a blocking or a non-blocking attempt.
    switch (waitForLock([fd](bool wait) { return ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)); },
                        deadline)) {
    case LockWait::Held:
        m_fd = fd;
        return;
    case LockWait::Busy:
        m_failed = true;
        break;
    // The file system takes no flock: the descriptor is closed and m_failed stays false.
    case LockWait::Unsupported:
        break;
    }
    ::close(fd);
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace tarvenor
