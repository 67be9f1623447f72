#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace tarvenor::test {

/// Guards code that must not block on a FIFO: should it still run when the deadline passes, the
/// FIFO is opened for writing and closed again, which lets a blocked open() or read() return,
/// and passed() says so. The test then fails on its own instead of waiting for CTest's timeout.
class FifoDeadline {
public:
    FifoDeadline(std::filesystem::path fifo, std::chrono::milliseconds deadline);
    ~FifoDeadline();
    FifoDeadline(const FifoDeadline&) = delete;
    FifoDeadline& operator=(const FifoDeadline&) = delete;

    /// Stops the watch; true when the guarded code was still running at the deadline.
    bool passed();

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_passed{false};
    std::thread m_watch;
};

} // namespace tarvenor::test
