#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvenor {

/// How much of a program's output a log keeps: its start, where the reason for a failed start
/// usually is, and its end, where the reason for a failure during play is.
struct LogBounds {
    std::size_t head = 1024 * 1024;
    std::size_t tail = 1024 * 1024;
    /// What may pile up after the kept end before it is cut back: one cut per this many bytes.
    std::size_t slack = 1024 * 1024;
};

/// Writes output into the file open on fd, keeping it within head + tail + slack bytes and a
/// line that says how much was left out between the start and the end.
class BoundedLog {
public:
    BoundedLog(int fd, LogBounds bounds = {});

    /// Adds what the program wrote next. False when the file could not be written.
    bool add(std::string_view bytes);

    /// The most the file ever holds.
    std::size_t mostBytes() const;

private:
    void keep(std::string_view bytes);
    bool cut();

    int m_fd;
    LogBounds m_bounds;
    std::size_t m_size = 0;       ///< the file's size
    std::size_t m_beyondHead = 0; ///< all the bytes written after the start
    std::string m_ring;           ///< the last tail bytes after the start
    std::size_t m_ringAt = 0;     ///< where the oldest of them is, once the ring is full
};

} // namespace tarvenor
