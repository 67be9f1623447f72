#include "platform/processes/firm_end.h"

#include "platform/processes/helper_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarvenor {
namespace {

/// The state, group and session of process pid, from /proc; false when it is gone.
bool stateGroupAndSession(pid_t pid, char* state, pid_t* group, pid_t* session)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[1024];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    text[n] = '\0';
    // The name may hold anything, ')' too: the fields start after the last one.
    const std::string stat(text, static_cast<std::size_t>(n));
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    long parent = 0;
    long pgrp = 0;
    long sid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld %ld", state, &parent, &pgrp, &sid) != 4)
        return false;
    *group = static_cast<pid_t>(pgrp);
    *session = static_cast<pid_t>(sid);
    return true;
}

} // namespace

bool endWhatIsLeftOfGame(int gameEnd, pid_t group, pid_t session)
{
    if (group <= 1)
        return false;
    pollfd game{gameEnd, POLLIN, 0};
    if (gameEnd >= 0 && ::poll(&game, 1, 0) == 0)
        return ::kill(-group, SIGKILL) == 0;
    // The game has ended. While anything of its group or session is left, its id stays taken;
    // a live process with that id is another program, which took the id once nothing of the
    // game was left, and whose group and session may have the same id, as a leader of its own.
    char state = 0;
    pid_t pgrp = 0;
    pid_t sid = 0;
    if (stateGroupAndSession(group, &state, &pgrp, &sid) && state != 'Z')
        return false;
    bool ended = false;
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr)
        return false;
    while (const dirent* entry = ::readdir(processes)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 1 || pid == group || *end != '\0')
            continue;
        if (stateGroupAndSession(static_cast<pid_t>(pid), &state, &pgrp, &sid) && pgrp == group
            && sid == session)
            ended = ::kill(static_cast<pid_t>(pid), SIGKILL) == 0 || ended;
    }
    ::closedir(processes);
    return ended;
}

bool handOverFirmEnd(const std::filesystem::path& keeper, int gameEnd, pid_t group, pid_t session,
                     std::chrono::milliseconds grace, const std::string& mark)
{
    if (gameEnd < 0 || group <= 1 || session < 0 || ::access(keeper.c_str(), X_OK) != 0)
        return false;
    return startDetachedHelper(keeper,
                               {"tarvenor-log-keeper", "--end-after", std::to_string(grace.count()),
                                std::to_string(group), std::to_string(session), mark},
                               {gameEnd});
}

} // namespace tarvenor
