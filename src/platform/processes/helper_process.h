#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarvenor {

/// A helper program of the launcher, its standard output on a pipe for the launcher to read.
struct HelperProcess {
    pid_t pid = -1;  ///< -1 when it could not be started
    int output = -1; ///< the pipe's read end: non-blocking, closed on exec
};

/// Starts program with args (args[0] is its name), standard input from /dev/null and standard
/// error shared with the launcher.
HelperProcess startHelper(const std::filesystem::path& program, std::vector<std::string> args);

/// Starts program with args (args[0] is its name) in a session of its own, in "/", with the
/// standard descriptors on /dev/null and descriptors[i] as descriptor 3 + i, and nothing else
/// open. It outlives the launcher, which reaps it when it ends (see reapWhenDone). False when it
/// could not be started.
bool startDetachedHelper(const std::filesystem::path& program, std::vector<std::string> args,
                         const std::vector<int>& descriptors);

/// What can be seen of a running helper from outside, to tell one at work from one stuck.
struct HelperActivity {
    bool runnable = false;  ///< running, or waiting for a processor
    std::uint64_t work = 0; ///< the processor ticks it took and the bytes it read: grows with work
};

/// How helper pid looks now, from /proc; nothing runnable and no work when it cannot be seen.
HelperActivity helperActivity(pid_t pid);

/// Reaps pid if it has ended: true when it is gone.
bool reapIfEnded(pid_t pid);

} // namespace tarvenor
