#pragma once

#include "program_kind.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarvenor {

/// A program to start: its bare name and its argument words, never a shell line.
struct Command {
    std::string program;
    std::vector<std::string> arguments;
};

/// The answer of a start: empty failure means the program is running.
struct StartResult {
    bool started = false;
    std::string failure; ///< names the program, where it was looked for and the reason
    pid_t pid = -1;      ///< the started process, for callers that want to watch it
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
};

/// How a program found at programFile is run. A native program runs directly; a Windows program
/// runs through wine's start command, which shows its window maximized as the design asks. Both
/// start in the folder that holds programFile, where the emulator keeps its ROMs.
Invocation invocationFor(const Command& command, const std::filesystem::path& programFile,
                         ProgramKind kind, const std::filesystem::path& wine);

/// Starts programs found in the program directory, then on PATH (never in the current
/// directory), in their own session and folder, without the launcher's open files and without a
/// shell. A Windows program is started through wine.
class DetachedProcessStarter : public ProcessStarter {
public:
    explicit DetachedProcessStarter(std::filesystem::path programDir);
    StartResult start(const Command& command) override;

private:
    std::filesystem::path m_programDir;
};

/// The places searched for a bare program name, in order: the program directory, then every
/// absolute directory of the PATH value.
std::vector<std::filesystem::path> programSearchPlaces(const std::filesystem::path& programDir,
                                                       const char* pathValue);

/// The absolute directories of the PATH value, in order; empty and relative entries, which would
/// mean the current directory, are left out.
std::vector<std::filesystem::path> pathSearchPlaces(const char* pathValue);

/// The first program of names (in order of names, then of places) that can be started directly,
/// or an empty path.
std::filesystem::path findNativeProgram(std::initializer_list<const char*> names,
                                        const std::vector<std::filesystem::path>& places);

/// The first usable wine in the absolute directories of the PATH value, or an empty path.
std::filesystem::path findWine(const char* pathValue);

} // namespace tarvenor
