#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tarvenor {

/// The name of the file that holds what the last started emulator wrote.
inline constexpr std::string_view kRunLogName = "emulator.log";

/// A fresh log for one run: the started program writes to fd, and the launcher reads it back
/// through the same descriptor when the program ends.
struct RunLog {
    int fd = -1; ///< open for appending and reading, close-on-exec; -1 when none could be made
    std::filesystem::path path;      ///< where it is now: a name of its own until published
    std::filesystem::path published; ///< the emulator.log it becomes
    std::string failure;             ///< why there is no log
};

/// Makes a new, empty log under a name of its own, in folder, or in the user's state folder when
/// folder takes no new file. The program can be started with it at once.
RunLog openRunLog(const std::filesystem::path& folder);

/// Renames the log to emulator.log beside it, once the program is started: the rename is not
/// waited for before the start. The previous log is replaced, never cut short: a program of an
/// earlier run that is still writing keeps its own file. Should the rename fail, the log keeps
/// its own name, and path says where it is.
void publishRunLog(RunLog& log);

/// The last maxBytes (at most) that a log holds, read through its descriptor.
std::string readLogTail(int fd, std::size_t maxBytes);

} // namespace tarvenor
