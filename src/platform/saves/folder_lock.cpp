#include "platform/saves/folder_lock.h"

#include "platform/files/state_folder.h"

#include <cerrno>
#include <fcntl.h>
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
