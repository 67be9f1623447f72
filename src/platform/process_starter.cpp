#include "process_starter.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarvenor {
namespace {

struct Lookup {
    std::filesystem::path found;
    std::string reason;
};

Lookup findProgram(const std::string& name, const std::vector<std::filesystem::path>& places)
{
    Lookup lookup;
    std::filesystem::path notExecutable;
    for (const std::filesystem::path& dir : places) {
        const std::filesystem::path candidate = dir / name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            continue;
        if (S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0
            && ::access(candidate.c_str(), X_OK) == 0) {
            lookup.found = candidate;
            return lookup;
        }
        if (notExecutable.empty())
            notExecutable = candidate;
    }
    lookup.reason =
        notExecutable.empty() ? "not found" : notExecutable.string() + " is not executable";
    return lookup;
}

std::string describePlaces(const std::vector<std::filesystem::path>& places)
{
    std::string text;
    for (const std::filesystem::path& place : places) {
        if (!text.empty())
            text += ", ";
        text += place.string();
    }
    return text;
}

/// Only async-signal-safe calls from here on: the launcher may have other threads.
[[noreturn]] void execInChild(const char* path, char* const* argv, int errorPipe)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGCHLD})
        signal(sig, SIG_DFL);
    // Every descriptor past the standard three is closed by exec, the error pipe included.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        const long max = sysconf(_SC_OPEN_MAX);
        for (int fd = 3; fd < (max > 0 && max < 65536 ? max : 65536); ++fd)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    execve(path, argv, environ);
    const int err = errno;
    [[maybe_unused]] ssize_t ignored = write(errorPipe, &err, sizeof err);
    _exit(127);
}

} // namespace

std::vector<std::filesystem::path> programSearchPlaces(const std::filesystem::path& programDir,
                                                       const char* pathValue)
{
    std::vector<std::filesystem::path> places{programDir};
    if (pathValue == nullptr)
        return places;
    std::string_view rest = pathValue;
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        // An empty or relative entry would mean the current directory: never searched.
        if (!entry.empty() && entry.front() == '/')
            places.emplace_back(std::string(entry));
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return places;
}

DetachedProcessStarter::DetachedProcessStarter(std::filesystem::path programDir)
    : m_programDir(std::move(programDir))
{}

StartResult DetachedProcessStarter::start(const Command& command)
{
    const std::vector<std::filesystem::path> places =
        programSearchPlaces(m_programDir, ::getenv("PATH"));
    const Lookup lookup = findProgram(command.program, places);
    auto failed = [&](const std::string& reason) {
        return StartResult{false, "Could not start \"" + command.program + "\" (looked in "
                                      + describePlaces(places) + "): " + reason};
    };
    if (lookup.found.empty())
        return failed(lookup.reason);

    // Everything the child needs is prepared before fork: no allocation happens after it.
    const std::string path = lookup.found.string();
    std::vector<std::string> words{command.program};
    words.insert(words.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return failed(std::strerror(errno));

    // Two forks: the middle process ends at once, so the program is adopted by init and never
    // waits as a zombie of the launcher.
    const pid_t middle = ::fork();
    if (middle < 0) {
        const int err = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return failed(std::strerror(err));
    }
    if (middle == 0) {
        ::setsid();
        const pid_t child = ::fork();
        if (child == 0)
            execInChild(path.c_str(), argv.data(), pipeFds[1]);
        if (child < 0) {
            const int err = errno;
            [[maybe_unused]] ssize_t ignored = ::write(pipeFds[1], &err, sizeof err);
        }
        _exit(0);
    }
    ::close(pipeFds[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int childErrno = 0;
    ssize_t got = 0;
    do {
        got = ::read(pipeFds[0], &childErrno, sizeof childErrno);
    } while (got < 0 && errno == EINTR);
    ::close(pipeFds[0]);
    if (got == static_cast<ssize_t>(sizeof childErrno))
        return failed(std::string("refused: ") + std::strerror(childErrno));
    return StartResult{true, {}};
}

} // namespace tarvenor
