#include "open_count.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace tarvenor::test {

OpenCount::OpenCount(const std::filesystem::path& file)
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // Closes are watched as well: the kernel merges an event into the one before it when they
    // are the same, and an open and its close between two opens keep them apart.
    if (m_fd >= 0 && ::inotify_add_watch(m_fd, file.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

OpenCount::~OpenCount()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int OpenCount::opened()
{
    if (m_fd < 0)
        return -1;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_OPEN) != 0)
                ++m_opened;
            // A queue that overflowed has lost opens: no count can be trusted then.
            if ((event->mask & IN_Q_OVERFLOW) != 0)
                return -1;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return m_opened;
}

} // namespace tarvenor::test
