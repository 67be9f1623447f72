#pragma once

#include <chrono>
#include <string>

namespace tarvenor {

/// Keeps saves apart that go ahead while readers hold the file's lock (FileLockOutcome::
/// ReadersOnly). Those saves cannot take the lock that keeps saves apart, so each marks the file
/// itself with an extended attribute naming its process, and the next one waits until the mark
/// is gone. Only someone who may write the file can set or remove the attribute, so a reader can
/// hold up no save with it. A mark whose process is gone (a save killed partway) is stale, and
/// taken over. The mark ends with the object.
class SaveMark {
public:
    enum class Outcome {
        Held,
        Busy,        ///< another save kept its mark until the deadline
        Unsupported, ///< the file system keeps no such attributes
    };

    /// Marks the file open for writing on fd, waiting until deadline for another save's mark.
    SaveMark(int fd, std::chrono::steady_clock::time_point deadline);
    ~SaveMark();
    SaveMark(const SaveMark&) = delete;
    SaveMark& operator=(const SaveMark&) = delete;

    Outcome outcome() const { return m_outcome; }

private:
    int m_fd;
    Outcome m_outcome = Outcome::Busy;
    std::string m_mine;
};

/// True when the file open on fd carries a live SaveMark: a save beside readers is under way.
bool savedBesideReaders(int fd);

} // namespace tarvenor
