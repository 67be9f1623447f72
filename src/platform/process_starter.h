#pragma once

#include <filesystem>
#include <string>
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
};

/// Starts programs for the launcher; the window holds one so that tests can see the command.
class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    /// Starts command detached: it is not waited for and outlives the launcher.
    virtual StartResult start(const Command& command) = 0;
};

/// Starts programs found in the program directory, then on PATH (never in the current
/// directory), in their own session, without the launcher's open files and without a shell.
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

} // namespace tarvenor
