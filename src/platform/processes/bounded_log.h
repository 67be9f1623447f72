#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace tarvenor {

/// How much of a program's output a log keeps: its start, where the reason for a failed start
/// usually is, and its end, where the reason for a failure during play is.
struct LogBounds {
    std::size_t head = 1024 * 1024;
    std::size_t tail = 1024 * 1024;
    /// What may pile up after the kept end before it is cut back: one cut per this many bytes.
    std::size_t slack = 1024 * 1024;
};

/// How a log's middle is taken out, from the best to the last resort.
enum class LogCut {
    Collapse,  ///< the file closes over the gap: its size falls back within the bound
    PunchHole, ///< the gap is freed on disk, the file keeps its length (a sparse file)
    Truncate,  ///< the file is cut after its start, and its end written back after the note
};

/// Keeps a log that others append to within bounds, from beside the writers, never between them
/// and the file: the file keeps its start, then a line (padded to one block) that says how many
/// bytes were left out, then at least its last tail bytes. The writers must append (O_APPEND):
/// the file's middle moves under them. fd is this keeper's own descriptor for the file, open for
/// reading and writing without O_APPEND.
class LogTrimmer {
public:
    explicit LogTrimmer(int fd, LogBounds bounds = {}, LogCut first = LogCut::Collapse);

    /// Takes the middle out once the file holds more than the bound. False when it could not
    /// be cut in any way the file system allows.
    bool trim();

    /// The bytes left out so far.
    std::uint64_t dropped() const { return m_dropped; }
    /// How the last cut was made.
    LogCut way() const { return m_way; }

private:
    bool cut(off_t size, off_t from, off_t to);

    int m_fd;
    LogBounds m_bounds;
    LogCut m_way;
    off_t m_block;               ///< the file system's block: cuts fall on its edges
    off_t m_note;                ///< where the note on what was left out goes
    off_t m_keptFrom = 0;        ///< with punched holes: what lies before this is gone
    std::uint64_t m_dropped = 0; ///< the bytes left out so far
};

/// Whether the log open on fd lost part of what was written into it: it holds the note of a cut,
/// or it is beyond its bound and about to be cut.
bool logLeftSomethingOut(int fd, LogBounds bounds = {});

} // namespace tarvenor
