// tarvenor-log-keeper PROGRAM ARGV0 [ARG...]
// The launcher starts a game through this program, in the game's session, with the game's log as
// standard output and error and a pipe as descriptor 3. It starts PROGRAM (named ARGV0, with the
// ARGs), tells the launcher through descriptor 3 whether that worked (the errno of a failed start,
// nothing for a good one), keeps what the game writes within bounds in the log, and ends as the
// game ended. It outlives the launcher, so the log stays bounded after the launcher has closed.
#include "platform/processes/bounded_log.h"
#include "platform/processes/spawn_signals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kStatusFd = 3;

/// Starts the game with its output on a pipe; the pipe's read end, or -1 with *err set.
int startGame(char* argv[], pid_t* pid, int* err)
{
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        *err = errno;
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    tarvenor::startWithDefaultSignals(&attributes);
    *err = ::posix_spawn(pid, argv[0], &actions, &attributes, argv + 1, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (*err != 0) {
        ::close(output[0]);
        return -1;
    }
    return output[0];
}

/// Ends this process as the game's ended: the same exit code, or the same signal.
[[noreturn]] void endAs(int status)
{
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        // The game's crash is its own: this process leaves no core file for it.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::prctl(PR_SET_DUMPABLE, 0);
        ::signal(sig, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, sig);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(sig);
        ::_exit(128 + sig);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3)
        return 125;
    // A signal to the game's whole group (a player quitting from the pad) is the game's to
    // answer; this process goes on to the end of its output.
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
        ::signal(sig, SIG_IGN);
    ::fcntl(kStatusFd, F_SETFD, FD_CLOEXEC);
    pid_t game = -1;
    int err = 0;
    const int output = startGame(argv + 1, &game, &err);
    if (output < 0) {
        [[maybe_unused]] const auto told = ::write(kStatusFd, &err, sizeof err);
        return 127;
    }
    ::close(kStatusFd);

    // Writes go where the log keeper says, not to the end of the file.
    ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) & ~O_APPEND);
    tarvenor::BoundedLog log(STDOUT_FILENO);
    bool writable = true;
    // False at the end of the output: every writer has closed it.
    auto pass = [&](bool wait) {
        std::array<char, 65536> buffer{};
        for (;;) {
            const ssize_t n = ::read(output, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && !wait && errno == EAGAIN)
                return true;
            if (n <= 0)
                return false;
            // A full disk loses the rest of the log, never the game: it is read to its end.
            writable = writable && log.add({buffer.data(), static_cast<std::size_t>(n)});
        }
    };
    ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) | O_NONBLOCK);
    const int gameEnd = static_cast<int>(::syscall(SYS_pidfd_open, game, 0));
    std::array<pollfd, 2> watched{pollfd{output, POLLIN, 0}, pollfd{gameEnd, POLLIN, 0}};
    bool open = true;
    int status = 0;
    for (;;) {
        if (::poll(watched.data(), gameEnd >= 0 ? 2 : 1, -1) < 0 && errno != EINTR)
            break;
        if (open && (watched[0].revents & (POLLIN | POLLHUP)) != 0)
            open = pass(false);
        if (!open) {
            watched[0].fd = -1; // only the game's end is left to hear
            if (gameEnd < 0)
                break;
        }
        if (gameEnd >= 0 && (watched[1].revents & POLLIN) != 0)
            break;
    }
    while (::waitpid(game, &status, 0) < 0 && errno == EINTR) {
    }
    if (open)
        open = pass(false);
    // What the game left running (a Wine server, say) may still write: that goes on into the
    // log from a process of its own, while the launcher hears at once that the game ended.
    if (open && ::fork() == 0) {
        ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) & ~O_NONBLOCK);
        pass(true);
        ::_exit(0);
    }
    endAs(status);
}
