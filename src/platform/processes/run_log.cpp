#include "platform/processes/run_log.h"

#include "platform/files/read_at.h"
#include "platform/files/state_folder.h"
#include "platform/saves/save_temporaries.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {
namespace {

constexpr std::string_view kHiddenLogPrefix = ".emulator.log.";

RunLog openIn(const std::filesystem::path& folder)
{
    RunLog log;
    log.published = folder / kRunLogName;
    // Made under a name of its own and renamed over the last log, so that a program still
    // writing to that one goes on writing to its own file. Logs that kept that name, because
    // the rename failed, go once they are stale, as a save's temporaries do.
    removeStaleFiles(folder, kHiddenLogPrefix);
    std::string pattern = (folder / (std::string(kHiddenLogPrefix) + "XXXXXX")).string();
    log.fd = ::mkostemp(pattern.data(), O_CLOEXEC | O_APPEND);
    if (log.fd < 0) {
        log.failure = log.published.string() + ": " + std::strerror(errno);
        return log;
    }
    log.path = pattern;
    return log;
}

} // namespace

RunLog openRunLog(const std::filesystem::path& folder)
{
    RunLog log = openIn(folder);
    if (log.fd >= 0)
        return log;
    std::string reason;
    const std::filesystem::path state = ensureUserStateFolder({}, &reason);
    if (state.empty())
        return log;
    RunLog fallback = openIn(state);
    return fallback.fd >= 0 ? fallback : log;
}

void publishRunLog(RunLog& log)
{
    if (log.fd < 0 || log.path == log.published)
        return;
    ::fchmod(log.fd, 0644);
    if (::rename(log.path.c_str(), log.published.c_str()) == 0)
        log.path = log.published;
}

std::string readLogTail(int fd, std::size_t maxBytes)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0)
        return {};
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::size_t from = size > maxBytes ? size - maxBytes : 0;
    std::string tail(size - from, '\0');
    tail.resize(readAt(fd, static_cast<off_t>(from), tail.data(), tail.size()));
    // Cut inside a line: what comes before its end is no whole line.
    if (from > 0) {
        const std::size_t end = tail.find('\n');
        if (end != std::string::npos)
            tail.erase(0, end + 1);
    }
    return tail;
}

} // namespace tarvenor
