/*
 * A watcher thread polls every 5 ms until passed() sets m_done or the deadline ends; past the
 * deadline it sets m_passed and keeps touching the FIFO until m_done. passed() joins it, and the
 * destructor calls passed(), so the thread never outlives the object.
 */
#include "fifo_deadline.h"

#include <fcntl.h>
#include <unistd.h>

namespace tarvenor::test {

FifoDeadline::FifoDeadline(std::filesystem::path fifo, std::chrono::milliseconds deadline)
{
    m_watch = std::thread([this, fifo = std::move(fifo), deadline] {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!m_done && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (m_done)
            return;
        m_passed = true;
        // A writer that comes and goes releases a reader blocked in open() or read().
        while (!m_done) {
            // Opening non-blocking means open fails at once while no reader is there, instead of
            // stalling the watcher.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

FifoDeadline::~FifoDeadline()
{
    passed();
}

bool FifoDeadline::passed()
{
    m_done = true;
    if (m_watch.joinable())
        m_watch.join();
    return m_passed;
}

} // namespace tarvenor::test
