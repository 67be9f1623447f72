#include "platform/processes/bounded_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace tarvenor {
namespace {

// Of one width whatever the count, so that it is written over in place at every cut.
constexpr std::size_t kMarkerBytes = 64;

std::string marker(std::size_t skipped)
{
    char line[kMarkerBytes + 1];
    std::snprintf(line, sizeof line, "\n[... %20zu bytes left out here ...]", skipped);
    std::string text(line);
    text.resize(kMarkerBytes - 1, ' ');
    return text + "\n";
}

bool writeAt(int fd, std::size_t offset, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

BoundedLog::BoundedLog(int fd, LogBounds bounds) : m_fd(fd), m_bounds(bounds)
{
    m_ring.reserve(m_bounds.tail);
}

std::size_t BoundedLog::mostBytes() const
{
    return m_bounds.head + kMarkerBytes + m_bounds.tail + m_bounds.slack;
}

bool BoundedLog::add(std::string_view bytes)
{
    if (m_size < m_bounds.head) {
        const std::string_view first = bytes.substr(0, m_bounds.head - m_size);
        if (!writeAt(m_fd, m_size, first))
            return false;
        m_size += first.size();
        bytes.remove_prefix(first.size());
    }
    if (bytes.empty())
        return true;
    m_beyondHead += bytes.size();
    keep(bytes);
    if (m_size + bytes.size() > mostBytes())
        return cut();
    if (!writeAt(m_fd, m_size, bytes))
        return false;
    m_size += bytes.size();
    return true;
}

void BoundedLog::keep(std::string_view bytes)
{
    // The last tail bytes after the start, kept in memory too, so that a cut can put them back
    // right after the start. A ring: m_ringAt is where the oldest byte is once it is full.
    if (bytes.size() >= m_bounds.tail) {
        m_ring.assign(bytes.substr(bytes.size() - m_bounds.tail));
        m_ringAt = 0;
        return;
    }
    const std::size_t room = m_bounds.tail - m_ring.size();
    if (room > 0) {
        const std::string_view part = bytes.substr(0, room);
        m_ring.append(part);
        bytes.remove_prefix(part.size());
    }
    while (!bytes.empty()) {
        const std::size_t run = std::min(bytes.size(), m_bounds.tail - m_ringAt);
        m_ring.replace(m_ringAt, run, bytes.substr(0, run));
        m_ringAt = (m_ringAt + run) % m_bounds.tail;
        bytes.remove_prefix(run);
    }
}

bool BoundedLog::cut()
{
    const std::string_view ring(m_ring);
    const std::string line = marker(m_beyondHead - m_ring.size());
    std::size_t at = m_bounds.head;
    for (const std::string_view part :
         {std::string_view(line), ring.substr(m_ringAt), ring.substr(0, m_ringAt)}) {
        if (!writeAt(m_fd, at, part))
            return false;
        at += part.size();
    }
    m_size = at;
    return ::ftruncate(m_fd, static_cast<off_t>(at)) == 0;
}

} // namespace tarvenor
