#include "platform/processes/process_starter.h"
#include "platform/processes/spawn_plan.h"

#include "platform/processes/child_reaper.h"
#include "platform/processes/game_mark.h"
#include "platform/processes/helper_process.h"
#include "platform/processes/program_search.h"
#include "platform/processes/run_log.h"
#include "platform/processes/spawn_signals.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarvenor {
namespace {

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

/// The launcher's environment, with the invocation's own entries over it. The vector points
/// into own, which must outlive it.
std::vector<char*> environmentWith(std::vector<std::string>& own)
{
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name(*entry, std::strcspn(*entry, "="));
        const bool replaced = std::any_of(own.begin(), own.end(), [&](const std::string& mine) {
            return mine.starts_with(std::string(name) + "=");
        });
        if (!replaced)
            environment.push_back(*entry);
    }
    for (std::string& entry : own)
        environment.push_back(entry.data());
    environment.push_back(nullptr);
    return environment;
}

/// Whether this process has a controlling terminal: it was started from one.
bool hasTerminal()
{
    const int terminal = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (terminal < 0)
        return false;
    ::close(terminal);
    return true;
}

/// Starts invocation in a process group of its own, with default signal handling, no blocked
/// signals and only the standard descriptors. posix_spawn reports the exact reason of a failed
/// exec, and its vfork-style start copies none of the launcher's memory. The program's output
/// goes straight into the log, which it appends to: nothing stands between it and the file, and
/// no pipe can break under it.
///
/// A group, not a session, where the launcher has no terminal (started from a desktop menu): a
/// new session costs the start about 2 ms before the program's exec (the kernel makes a
/// scheduling group for each new session), and the group alone gives all the game needs. Its
/// group id is its own, so a quit reaches it and all it did not move away, and what it starts
/// elsewhere is found by its mark. A launcher started from a terminal starts the game in a
/// session of its own, without the terminal: in the launcher's session, the game could open the
/// terminal, be stopped for reading it in the background, and be hung up with it. The session
/// the game is in goes to *session.
int spawnDetached(const Invocation& invocation, int logFd, pid_t* pid, pid_t* session)
{
    const bool ownSession = hasTerminal();
    SpawnPlan plan(invocation.argv);
    posix_spawn_file_actions_t* actions = plan.actions();
    posix_spawn_file_actions_addchdir_np(actions, invocation.workingDir.c_str());
    posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (logFd >= 0) {
        posix_spawn_file_actions_adddup2(actions, logFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(actions, logFd, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(actions, 3);
    if (!ownSession)
        posix_spawnattr_setpgroup(plan.attributes(), 0);
    startWithDefaultSignals(plan.attributes(),
                            ownSession ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP);
    std::vector<std::string> own = invocation.environment;
    std::vector<char*> environment = environmentWith(own);
    const int err = plan.spawn(invocation.executable.c_str(), pid, environment.data());
    *session = ownSession ? *pid : ::getsid(0);
    return err;
}

/// Starts the log keeper beside the game that was just started: in a session of its own, so
/// that ending the game's group leaves it to trim the game's last output, with the log and a
/// pidfd of the game, by which it hears the game end, and the game's mark, by which it finds what
/// the game left. It is reaped when it ends. False when it did not start; without a pidfd (a
/// kernel before 5.3) it is not started.
bool startKeeper(const std::filesystem::path& keeper, int logFd, int gameEnd,
                 const std::string& mark)
{
    return gameEnd >= 0 && startDetachedHelper(keeper, {kLogKeeperName, mark}, {logFd, gameEnd});
}

} // namespace

Invocation invocationFor(const Command& command, const std::filesystem::path& programFile,
                         ProgramKind kind, const std::filesystem::path& wine,
                         bool playerSetWineDebug)
{
    Invocation invocation;
    invocation.workingDir = programFile.parent_path();
    if (kind == ProgramKind::Windows) {
        invocation.executable = wine;
        invocation.argv = {wine.filename().string(), "start", "/b", "/wait", "/max", "/unix",
                           programFile.string()};
        if (!playerSetWineDebug)
            invocation.environment.push_back("WINEDEBUG=fixme-all");
    } else {
        invocation.executable = programFile;
        invocation.argv = {command.program};
    }
    invocation.argv.insert(invocation.argv.end(), command.arguments.begin(),
                           command.arguments.end());
    return invocation;
}

std::vector<std::filesystem::path> standard32BitWineLoaders(const std::filesystem::path& wine)
{
    return {"/usr/lib/wine/wine", wine.parent_path() / "wine", "/opt/wine-stable/bin/wine",
            "/opt/wine-devel/bin/wine", "/opt/wine-staging/bin/wine"};
}

bool wineRuns32BitPrograms(const std::filesystem::path& wine,
                           const std::vector<std::filesystem::path>& loaders)
{
    // A 32-bit ELF program has 1 in the class byte of its identification.
    auto is32BitElf = [](const std::filesystem::path& file) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return false;
        unsigned char ident[5] = {};
        struct stat st {};
        const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
                          && ::read(fd, ident, sizeof ident) == static_cast<ssize_t>(sizeof ident);
        ::close(fd);
        return read && ident[0] == 0x7F && ident[1] == 'E' && ident[2] == 'L' && ident[3] == 'F'
               && ident[4] == 1;
    };
    if (is32BitElf(wine))
        return true;
    return std::any_of(loaders.begin(), loaders.end(), is32BitElf);
}

std::string installCommand(std::string_view command)
{
    // A player who is not root runs the package tools through sudo.
    return (::geteuid() == 0 ? "" : "sudo ") + std::string(command);
}

std::vector<std::string> wine32InstallCommands()
{
    return {installCommand("dpkg --add-architecture i386"), installCommand("apt update"),
            installCommand("apt install wine32:i386")};
}

std::string missingWine32Message(const std::filesystem::path& program)
{
    std::string text = program.string()
                       + " is a 32-bit Windows program, and Wine needs its 32-bit part to run it, "
                         "which is not installed. On Debian, install it with:";
    for (const std::string& command : wine32InstallCommands())
        text += "\n    " + command;
    return text;
}

DetachedProcessStarter::DetachedProcessStarter(std::filesystem::path programDir,
                                               std::vector<std::filesystem::path> wine32Loaders)
    : m_programDir(std::move(programDir)), m_helperDir(m_programDir),
      m_wine32Loaders(std::move(wine32Loaders))
{}

StartResult DetachedProcessStarter::start(const Command& command)
{
    const char* pathValue = ::getenv("PATH");
    const std::vector<std::filesystem::path> places = programSearchPlaces(m_programDir, pathValue);
    const ProgramLookup lookup = findProgram(command.program, places);
    auto failed = [&](const std::string& reason, StartProblem problem) {
        StartResult result =
            StartResult::refused("Could not start \"" + command.program + "\" (looked in "
                                     + describePlaces(places) + "): " + reason,
                                 problem);
        result.program =
            lookup.found.empty() ? std::filesystem::path(command.program) : lookup.found;
        result.reason = reason;
        result.searched = describePlaces(places);
        return result;
    };
    if (lookup.found.empty())
        return failed(lookup.reason, StartProblem::NotFound);

    std::filesystem::path wine;
    if (lookup.kind == ProgramKind::Windows) {
        wine = findWine(pathValue);
        if (wine.empty()) {
            StartResult result = StartResult::refused(
                lookup.found.string()
                    + " is a Windows program, and Wine is needed to run it, but no "
                      "\"wine\" was found on PATH. On Debian, install it with: "
                    + installCommand("apt install wine"),
                StartProblem::NoWine);
            result.program = lookup.found;
            return result;
        }
        if (lookup.machine == WindowsMachine::I386
            && !wineRuns32BitPrograms(wine, m_wine32Loaders.empty() ? standard32BitWineLoaders(wine)
                                                                    : m_wine32Loaders)) {
            StartResult result =
                StartResult::refused(missingWine32Message(lookup.found), StartProblem::NoWine32);
            result.program = lookup.found;
            result.windows32 = true;
            return result;
        }
    }

    if (!canReapAnother()) {
        StartResult result = StartResult::refused(
            "too many programs started by the launcher are still running", StartProblem::TooMany);
        result.program = lookup.found;
        return result;
    }
    RunLog log = openRunLog(m_programDir);
    pid_t pid = -1;
    Invocation invocation = invocationFor(command, lookup.found, lookup.kind, wine);
    std::string mark = newGameMark();
    invocation.environment.push_back(mark);
    pid_t session = -1;
    const int err = spawnDetached(invocation, log.fd, &pid, &session);
    if (err != 0) {
        if (log.fd >= 0) {
            ::close(log.fd);
            ::unlink(log.path.c_str());
        }
        return failed(std::string("refused: ") + std::strerror(err), StartProblem::Refused);
    }
    // Race-free: the game is this process's own child, and only the reaper collects a child,
    // only once it was given one. Until reapWhenDone, a game that ended at once stays a zombie,
    // whose id no other process can take, so the pidfd opened here is the game's own.
    const int gameEnd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    reapWhenDone(pid);
    const std::filesystem::path keeper = m_helperDir / kLogKeeperName;
    const bool bounded = log.fd >= 0 && canReapAnother() && ::access(keeper.c_str(), X_OK) == 0
                         && startKeeper(keeper, log.fd, gameEnd, mark);
    publishRunLog(log);
    StartResult result;
    result.started = true;
    result.pid = pid;
    result.program = lookup.found;
    result.throughWine = lookup.kind == ProgramKind::Windows;
    result.windows32 = result.throughWine && lookup.machine == WindowsMachine::I386;
    result.gameEnd = gameEnd;
    result.session = session;
    result.mark = std::move(mark);
    if (log.fd >= 0) {
        result.log = log.path;
        result.logFd = log.fd;
        result.logBounded = bounded;
    }
    return result;
}

} // namespace tarvenor
