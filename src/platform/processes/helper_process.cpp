/*
 * Starts the launcher's helper programs through SpawnPlan, either attached with standard output on
 * a non-blocking pipe, or detached in a session of its own with chosen descriptors renumbered from
 * 3 and handed to the reaper. Running helpers are judged from /proc, and one that ended is reaped
 * without blocking.
 */
#include "platform/processes/helper_process.h"

#include "platform/processes/child_reaper.h"
#include "platform/processes/spawn_plan.h"
#include "platform/processes/spawn_signals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarvenor {

bool startDetachedHelper(const std::filesystem::path& program, std::vector<std::string> args,
                         const std::vector<int>& descriptors)
{
    // Each out of the way of the places they are put in, where one could be overwritten before
    // it is moved, or stay close-on-exec.
    std::vector<int> moved;
    for (const int fd : descriptors) {
        // Copies start at 3 + count, above every target slot, so no dup2 in the child overwrites a
        // source still to move: two descriptors go to 5 or higher, then onto 3 and 4.
        const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3 + static_cast<int>(descriptors.size()));
        if (high < 0) {
            // Copies made so far are closed; the caller's descriptors stay open.
            for (const int done : moved)
                ::close(done);
            return false;
        }
        moved.push_back(high);
    }
    SpawnPlan plan(std::move(args));
    posix_spawn_file_actions_t* actions = plan.actions();
    posix_spawn_file_actions_addchdir_np(actions, "/");
    posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    for (std::size_t i = 0; i < moved.size(); ++i)
        posix_spawn_file_actions_adddup2(actions, moved[i], 3 + static_cast<int>(i));
    posix_spawn_file_actions_addclosefrom_np(actions, 3 + static_cast<int>(moved.size()));
    startWithDefaultSignals(plan.attributes(), POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    // Nothing is spawned unless the reaper can take one more child.
    const bool started = canReapAnother() && plan.spawn(program.c_str(), &pid, environ) == 0;
    if (started)
        reapWhenDone(pid);
    // The child has its own copies by then, so these close whether or not it started.
    for (const int fd : moved)
        ::close(fd);
    return started;
}

HelperProcess startHelper(const std::filesystem::path& program, std::vector<std::string> args)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return {};
    SpawnPlan plan(std::move(args));
    posix_spawn_file_actions_addopen(plan.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(plan.actions(), pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(plan.actions(), 3);
    startWithDefaultSignals(plan.attributes());
    HelperProcess helper;
    const int err = plan.spawn(program.c_str(), &helper.pid, environ);
    ::close(pipe[1]);
    if (err != 0) {
        ::close(pipe[0]);
        // posix_spawn returns its error rather than setting errno, so it is put there for the
        // caller.
        errno = err;
        return {};
    }
    ::fcntl(pipe[0], F_SETFL, ::fcntl(pipe[0], F_GETFL) | O_NONBLOCK);
    helper.output = pipe[0];
    return helper;
}

namespace {

/// The start of a small file in /proc; empty when it cannot be read.
std::string procText(pid_t pid, const char* name)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(pid), name);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[1024];
    // One read of at most 1023 bytes; anything past it stays unseen.
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

HelperActivity helperActivity(pid_t pid)
{
    HelperActivity activity;
    // The name in parentheses may hold anything: the fields are counted after its last ')'.
    const std::string stat = procText(pid, "stat");
    const std::size_t close = stat.rfind(')');
    if (close != std::string::npos) {
        char state = 0;
        unsigned long long userTicks = 0;
        unsigned long long systemTicks = 0;
        // state, then ppid pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt, then
        // utime and stime.
        if (std::sscanf(stat.c_str() + close + 1,
                        " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &state, &userTicks,
                        &systemTicks)
            == 3) {
            activity.runnable = state == 'R';
            activity.work = userTicks + systemTicks;
        }
    }
    const std::string io = procText(pid, "io");
    unsigned long long bytesRead = 0;
    // rchar counts the bytes its read calls returned, from disk or cache alike.
    if (io.starts_with("rchar:") && std::sscanf(io.c_str(), "rchar: %llu", &bytesRead) == 1)
        activity.work += bytesRead;
    return activity;
}

bool reapIfEnded(pid_t pid)
{
    int status = 0;
    for (;;) {
        // WNOHANG gives 0 while pid runs; an interrupted call is retried, and any other error,
        // such as pid not being a child, counts as gone.
        const pid_t answer = ::waitpid(pid, &status, WNOHANG);
        if (answer == pid || (answer < 0 && errno != EINTR))
            return true;
        if (answer == 0)
            return false;
    }
}

} // namespace tarvenor
