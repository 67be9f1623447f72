#include "platform/processes/bounded_log.h"

#include "platform/files/read_at.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {
namespace {

constexpr std::string_view kNoteStart = "\n[... ";
constexpr std::string_view kNoteWords = " bytes left out here ...]";

/// The note of a cut, one block long, so that it is written over in place at every cut.
std::string note(std::uint64_t dropped, off_t block)
{
    char line[96];
    std::snprintf(line, sizeof line, "%.*s%20llu%.*s", static_cast<int>(kNoteStart.size()),
                  kNoteStart.data(), static_cast<unsigned long long>(dropped),
                  static_cast<int>(kNoteWords.size()), kNoteWords.data());
    std::string text(line);
    text.resize(static_cast<std::size_t>(block) - 1, ' ');
    return text + "\n";
}

bool writeAt(int fd, off_t offset, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

off_t blockOf(int fd)
{
    struct stat st {};
    // Collapsing needs whole blocks; 4096 where the file system does not say.
    return ::fstat(fd, &st) == 0 && st.st_blksize >= 512 ? st.st_blksize : 4096;
}

off_t roundUp(std::size_t bytes, off_t block)
{
    return (static_cast<off_t>(bytes) + block - 1) / block * block;
}

} // namespace

LogTrimmer::LogTrimmer(int fd, LogBounds bounds, LogCut first)
    : m_fd(fd), m_bounds(bounds), m_way(first), m_block(blockOf(fd)),
      m_note(roundUp(bounds.head, m_block))
{
    m_keptFrom = m_note + m_block;
}

bool LogTrimmer::trim()
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return false;
    const off_t size = st.st_size;
    // What the file holds beyond the note: after a punched hole, what follows the hole.
    const off_t live = size - (m_keptFrom - (m_note + m_block));
    const off_t most = m_note + m_block + static_cast<off_t>(m_bounds.tail + m_bounds.slack);
    if (live <= most)
        return true;
    const off_t to = (size - static_cast<off_t>(m_bounds.tail)) / m_block * m_block;
    if (to <= m_keptFrom)
        return true;
    for (;;) {
        if (cut(size, m_keptFrom, to))
            return true;
        if (m_way == LogCut::Truncate)
            return false;
        // Not on this file system: the next way.
        m_way = m_way == LogCut::Collapse ? LogCut::PunchHole : LogCut::Truncate;
    }
}

bool LogTrimmer::cut(off_t size, off_t from, off_t to)
{
    // The first cut also takes the block that the note goes over.
    const std::uint64_t first = m_dropped == 0 ? static_cast<std::uint64_t>(m_block) : 0;
    switch (m_way) {
    case LogCut::Collapse:
        if (::fallocate(m_fd, FALLOC_FL_COLLAPSE_RANGE, from, to - from) != 0)
            return false;
        m_dropped += first + static_cast<std::uint64_t>(to - from);
        break;
    case LogCut::PunchHole:
        if (::fallocate(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, to - from) != 0)
            return false;
        m_dropped += first + static_cast<std::uint64_t>(to - from);
        m_keptFrom = to;
        break;
    case LogCut::Truncate: {
        // The end is read first, then written back after the note; what the writers add
        // between the two is lost with the middle.
        std::string end(static_cast<std::size_t>(size - to), '\0');
        end.resize(readAt(m_fd, to, end.data(), end.size()));
        if (::ftruncate(m_fd, m_keptFrom) != 0)
            return false;
        m_dropped += first + static_cast<std::uint64_t>(size - m_keptFrom) - end.size();
        if (!writeAt(m_fd, m_keptFrom, end))
            return false;
        break;
    }
    }
    return writeAt(m_fd, m_note, note(m_dropped, m_block));
}

bool logLeftSomethingOut(int fd, LogBounds bounds)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    const off_t block = blockOf(fd);
    const off_t at = roundUp(bounds.head, block);
    if (st.st_size > at + block + static_cast<off_t>(bounds.tail + bounds.slack))
        return true;
    std::string start(kNoteStart.size() + 20 + kNoteWords.size(), '\0');
    start.resize(readAt(fd, at, start.data(), start.size()));
    return start.starts_with(kNoteStart) && start.ends_with(kNoteWords);
}

} // namespace tarvenor
