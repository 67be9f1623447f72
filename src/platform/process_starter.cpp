/*
 * Starts a configured program as a detached process. findProgram looks for it first in the
 * launcher's own folder and then in the absolute PATH entries, and classifyProgram decides whether
 * a file is native, Windows or unusable. invocationFor builds the argument list, going through
 * Wine for Windows programs. spawnDetached starts the process in its own session, and the reaper
 * is given its pid. Every failure comes back as text in a StartResult.
 */
#include "process_starter.h"

#include "child_reaper.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

// Passed unchanged to posix_spawn, so the child inherits the launcher's environment.
extern char** environ;

namespace tarvenor {
namespace {

// found stays empty unless a usable file was found. reason then holds the first unusable
// candidate's explanation, or "not found".
struct Lookup {
    std::filesystem::path found;
    ProgramKind kind = ProgramKind::Unusable;
    std::string reason;
};

Lookup findProgram(const std::string& name, const std::vector<std::filesystem::path>& places)
{
    Lookup lookup;
    for (const std::filesystem::path& dir : places) {
        const std::filesystem::path candidate = dir / name;
        struct stat st {};
        // A missing candidate is passed over without a reason; anything stat can see, a directory
        // included, is left to classifyProgram.
        if (::stat(candidate.c_str(), &st) != 0)
            continue;
        const ProgramFile file = classifyProgram(candidate);
        if (file.kind != ProgramKind::Unusable) {
            lookup.found = candidate;
            lookup.kind = file.kind;
            return lookup;
        }
        // The first unusable file is the one a user most likely meant; the search goes on.
        if (lookup.reason.empty())
            lookup.reason = candidate.string() + " " + file.reason;
    }
    if (lookup.reason.empty())
        lookup.reason = "not found";
    return lookup;
}

// Places {"/opt/t", "/usr/bin"} give "/opt/t, /usr/bin".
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

/// Starts invocation in a new session, with default signal handling, no blocked signals and
/// only the standard descriptors. posix_spawn reports the exact reason of a failed exec, and
/// its vfork-style start copies none of the launcher's memory.
int spawnDetached(const Invocation& invocation, pid_t* pid)
{
    // posix_spawn takes non-const char pointers, so the words are copied. The pointers stay valid
    // because words is not resized after they are taken.
    std::vector<std::string> words = invocation.argv;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The _np actions are glibc extensions: the child changes into workingDir, then closes every
    // descriptor from 3 upward before exec.
    posix_spawn_file_actions_addchdir_np(&actions, invocation.workingDir.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Ignored dispositions survive exec, so any of these signals the launcher ignores would stay
    // ignored in the child unless reset to default here.
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGHUP})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // POSIX_SPAWN_SETSID makes the child a session leader with no controlling terminal, so a
    // hangup or Ctrl-C aimed at the launcher's terminal does not reach it.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // posix_spawn returns an error number instead of setting errno; a failed exec in the child is
    // reported through it.
    const int err = ::posix_spawn(pid, invocation.executable.c_str(), &actions, &attributes,
                                  argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return err;
}

} // namespace

// "/usr/bin::bin:/usr/local/bin:" gives {"/usr/bin", "/usr/local/bin"}: the empty entries and
// "bin" are dropped. A null PATH gives no places.
std::vector<std::filesystem::path> pathSearchPlaces(const char* pathValue)
{
    std::vector<std::filesystem::path> places;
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

std::vector<std::filesystem::path> programSearchPlaces(const std::filesystem::path& programDir,
                                                       const char* pathValue)
{
    // programDir always comes first and is not filtered like PATH entries.
    std::vector<std::filesystem::path> places{programDir};
    for (std::filesystem::path& place : pathSearchPlaces(pathValue))
        places.push_back(std::move(place));
    return places;
}

// Names are tried in order, each across all places. findProgram stops at the first usable file, so
// a non-native file of that name earlier in places sends the search on to the next name.
std::filesystem::path findNativeProgram(std::initializer_list<const char*> names,
                                        const std::vector<std::filesystem::path>& places)
{
    for (const char* name : names) {
        const Lookup lookup = findProgram(name, places);
        if (lookup.kind == ProgramKind::Native)
            return lookup.found;
    }
    return {};
}

// Wine is looked for on PATH alone, never in the launcher's folder.
std::filesystem::path findWine(const char* pathValue)
{
    // Debian's wine package installs "wine"; a bare wine64 install may only have "wine64".
    return findNativeProgram({"wine", "wine64"}, pathSearchPlaces(pathValue));
}

Invocation invocationFor(const Command& command, const std::filesystem::path& programFile,
                         ProgramKind kind, const std::filesystem::path& wine)
{
    Invocation invocation;
    invocation.workingDir = programFile.parent_path();
    if (kind == ProgramKind::Windows) {
        invocation.executable = wine;
        // With wine at /usr/bin/wine, the program at /games/x.exe and arguments {"-f"}, argv is
        // {"wine", "start", "/max", "/unix", "/games/x.exe", "-f"}. /unix lets Wine take the Unix
        // path as given.
        invocation.argv = {wine.filename().string(), "start", "/max", "/unix",
                           programFile.string()};
    } else {
        invocation.executable = programFile;
        // argv[0] is the name as configured, not the path that was found.
        invocation.argv = {command.program};
    }
    invocation.argv.insert(invocation.argv.end(), command.arguments.begin(),
                           command.arguments.end());
    return invocation;
}

DetachedProcessStarter::DetachedProcessStarter(std::filesystem::path programDir)
    : m_programDir(std::move(programDir))
{}

StartResult DetachedProcessStarter::start(const Command& command)
{
    // PATH is read on every start. When it is unset, only programDir is searched.
    const char* pathValue = ::getenv("PATH");
    const std::vector<std::filesystem::path> places = programSearchPlaces(m_programDir, pathValue);
    const Lookup lookup = findProgram(command.program, places);
    auto failed = [&](const std::string& reason) {
        return StartResult{false,
                           "Could not start \"" + command.program + "\" (looked in "
                               + describePlaces(places) + "): " + reason,
                           -1};
    };
    // An empty found covers both no candidate at all and only unusable candidates; lookup.reason
    // tells which.
    if (lookup.found.empty())
        return failed(lookup.reason);

    std::filesystem::path wine;
    if (lookup.kind == ProgramKind::Windows) {
        wine = findWine(pathValue);
        if (wine.empty())
            return StartResult{false,
                               lookup.found.string()
                                   + " is a Windows program, and Wine is needed to run it, but no "
                                     "\"wine\" was found on PATH. On Debian, install it with: "
                                     "apt install wine",
                               -1};
    }

    pid_t pid = -1;
    const int err = spawnDetached(invocationFor(command, lookup.found, lookup.kind, wine), &pid);
    if (err != 0)
        return failed(std::string("refused: ") + std::strerror(err));
    // Only a successful spawn hands its pid to the reaper.
    reapWhenDone(pid);
    return StartResult{true, {}, pid};
}

} // namespace tarvenor
