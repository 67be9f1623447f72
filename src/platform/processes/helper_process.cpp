#include "platform/processes/helper_process.h"

#include "platform/processes/spawn_signals.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarvenor {

HelperProcess startHelper(const std::filesystem::path& program, std::vector<std::string> args)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return {};
    std::vector<char*> argv;
    for (std::string& word : args)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    startWithDefaultSignals(&attributes);
    HelperProcess helper;
    const int err =
        ::posix_spawn(&helper.pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (err != 0) {
        ::close(pipe[0]);
        errno = err;
        return {};
    }
    ::fcntl(pipe[0], F_SETFL, ::fcntl(pipe[0], F_GETFL) | O_NONBLOCK);
    helper.output = pipe[0];
    return helper;
}

bool reapIfEnded(pid_t pid)
{
    int status = 0;
    for (;;) {
        const pid_t answer = ::waitpid(pid, &status, WNOHANG);
        if (answer == pid || (answer < 0 && errno != EINTR))
            return true;
        if (answer == 0)
            return false;
    }
}

} // namespace tarvenor
