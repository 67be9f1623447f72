#pragma once

#include "platform/processes/program_kind.h"
#include "platform/processes/program_search.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tarvenor {

/// A program to start: its bare name and its argument words, never a shell line.
struct Command {
    std::string program;
    std::vector<std::string> arguments;
};

/// Why a start did not happen.
enum class StartProblem {
    None,
    NotFound, ///< no usable program of that name: reason says why, searched where
    Refused,  ///< the system would not start it: reason says why
    NoWine,   ///< a Windows program, and no wine
    NoWine32, ///< a 32-bit Windows program, and Wine without its 32-bit part
    TooMany,  ///< so many started programs still run that another could not be heard end
};

/// The answer of a start: empty failure means the program is running.
struct StartResult {
    bool started = false;
    std::string failure; ///< names the program, where it was looked for and the reason
    StartProblem problem = StartProblem::None;
    std::string reason;            ///< the system's reason, for NotFound and Refused
    std::string searched;          ///< the places looked in, for NotFound and Refused
    bool windows32 = false;        ///< a 32-bit Windows program
    pid_t pid = -1;                ///< the started process, for callers that want to watch it
    std::filesystem::path program; ///< the file found and started (through Wine, for Windows)
    bool throughWine = false;
    std::filesystem::path log; ///< where its output goes; empty when it goes nowhere
    int logFd = -1; ///< the log, open for reading; the caller closes it when the process ends
    bool logBounded = false; ///< a log keeper keeps the log within bounds
    /// A pidfd of the started process, taken before anything could collect it, so that it is
    /// the started process's own even if that ended at once; -1 without one (a kernel before
    /// 5.3). The caller closes it.
    int gameEnd = -1;
    /// The session the process was started in: the launcher's, or, when the launcher has a
    /// terminal, the process's own.
    pid_t session = -1;
    /// The environment entry that the process and all it starts carry (see newGameMark).
    std::string mark;

    /// A start that did not happen, and why.
    static StartResult refused(std::string why, StartProblem problem = StartProblem::None)
    {
        StartResult result;
        result.failure = std::move(why);
        result.problem = problem;
        return result;
    }
};

/// Starts programs for the launcher; the window holds one so that tests can see the command.
class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    /// Starts command detached: it is not waited for and outlives the launcher.
    virtual StartResult start(const Command& command) = 0;
};

/// Exactly what is executed for a found program: the file, its argument vector (argv[0]
/// included) and the folder it starts in.
struct Invocation {
    std::filesystem::path executable;
    std::vector<std::string> argv;
    std::filesystem::path workingDir;
    std::vector<std::string> environment; ///< "NAME=value" set over the launcher's own
};

/// How a program found at programFile is run. A native program runs directly; a Windows program
/// runs through wine's start command, which shows its window maximized and activated, and, with
/// /wait, ends with the program's own exit status. With /b the program shares start's console
/// instead of a new one, so it stays in the game's process group (Wine gives a program with a
/// console of its own a session of its own), where ending the group ends it too. Both start in the
/// folder that holds programFile, where the emulator keeps its ROMs. Wine's "fixme" lines,
/// thousands in a long game and no help to a player, are not written unless the player set
/// WINEDEBUG.
Invocation invocationFor(const Command& command, const std::filesystem::path& programFile,
                         ProgramKind kind, const std::filesystem::path& wine,
                         bool playerSetWineDebug = std::getenv("WINEDEBUG") != nullptr);

/// The program beside the launcher that keeps a game's log within bounds, started beside each
/// game once the game has started.
inline constexpr const char* kLogKeeperName = "tarvenor-log-keeper";

/// Starts programs found in the program directory, then on PATH (never in the current
/// directory), in their own process group and folder, without the launcher's open files and without
/// a shell. A Windows program is started through wine.

class DetachedProcessStarter : public ProcessStarter {
public:
    /// wine32Loaders: where a 32-bit Wine would be installed (standard32BitWineLoaders when
    /// empty); tests put stand-ins there.
    explicit DetachedProcessStarter(std::filesystem::path programDir,
                                    std::vector<std::filesystem::path> wine32Loaders = {});
    /// The program's output goes straight to a fresh emulator.log (see openRunLog), never to a
    /// pipe that would end with the launcher. The log keeper beside the launcher, where there is
    /// one, is started after the program and keeps the file within bounds from beside it; it
    /// outlives the launcher, and when the program ends, it ends what the program left running
    /// (see endMarkedProcesses), then itself.
    StartResult start(const Command& command) override;

    /// Where the log keeper is, when not in programDir: a system install keeps its programs
    /// apart from the player's folder, where the emulator and its log are.
    void setHelperFolder(std::filesystem::path folder) { m_helperDir = std::move(folder); }

private:
    std::filesystem::path m_programDir;
    std::filesystem::path m_helperDir;
    std::vector<std::filesystem::path> m_wine32Loaders;
};

/// Where a 32-bit Wine loader is installed: Debian's wine32 package, a sibling of the wine
/// found, and WineHQ's packages.
std::vector<std::filesystem::path> standard32BitWineLoaders(const std::filesystem::path& wine);

/// True when wine can run a 32-bit Windows program: the wine found is a 32-bit program itself,
/// or one of loaders is.
bool wineRuns32BitPrograms(const std::filesystem::path& wine,
                           const std::vector<std::filesystem::path>& loaders);

/// What the player is told when a 32-bit Windows program has no 32-bit Wine to run it.
std::string missingWine32Message(const std::filesystem::path& program);

/// A package command as this user runs it: through sudo unless the user is root.
std::string installCommand(std::string_view command);

/// The commands that install Wine's 32-bit part on Debian, through sudo unless run as root.
std::vector<std::string> wine32InstallCommands();

} // namespace tarvenor
