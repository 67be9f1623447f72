#pragma once

#include <filesystem>

namespace tarvenor::test {

/// Counts the opens of one file from now on, by anyone, through inotify: the kernel queues each
/// open as it happens, so the count is whole whenever it is asked for after the opens.
class OpenCount {
public:
    explicit OpenCount(const std::filesystem::path& file);
    ~OpenCount();
    OpenCount(const OpenCount&) = delete;
    OpenCount& operator=(const OpenCount&) = delete;

    /// The opens so far; -1 when the file could not be watched.
    int opened();

private:
    int m_fd = -1;
    int m_opened = 0;
};

} // namespace tarvenor::test
