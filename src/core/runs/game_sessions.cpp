/*
 * Stands between the windows and EmulatorRuns: it passes starts and quits through, holds back
 * failure messages until no started game still runs, and records each play in the play history.
 */
#include "core/runs/game_sessions.h"

#include <iterator>
#include <string>
#include <utility>

namespace tarvenor {

GameSessions::GameSessions(std::filesystem::path programDir, std::filesystem::path helperDir)
    : m_programDir(std::move(programDir)),
      m_helperDir(helperDir.empty() ? m_programDir : std::move(helperDir)), m_history(m_programDir)
{}

std::optional<std::string> GameSessions::start(Declarations& run, const LaunchControls& controls,
                                               const SettingsFile& settings,
                                               ProcessStarter& starter,
                                               std::string_view knownMissing)
{
    return m_runs.start(run, controls, settings, starter, knownMissing);
}

GameSessions::Ended GameSessions::takeEnded(std::string_view day)
{
    EmulatorRuns::Ended ended = m_runs.takeEnded();
    Ended out;
    out.any = ended.any;
    // True only when something ended in this call and no started emulator still runs.
    out.backToLauncher = ended.any && !ended.othersRunning;
    m_failuresWhileAway.insert(m_failuresWhileAway.end(),
                               std::make_move_iterator(ended.failures.begin()),
                               std::make_move_iterator(ended.failures.end()));
    if (out.backToLauncher)
        out.failures = std::exchange(m_failuresWhileAway, {});
    // When nothing was played, the history is neither written nor read again.
    if (ended.plays.empty())
        return out;
    for (const auto& [row, seconds] : ended.plays) {
        m_history.addPlay(row, seconds, std::string(day));
        out.rowsPlayed.push_back(row);
    }
    // Read once, after every play of this call has been added.
    m_history.read();
    return out;
}

} // namespace tarvenor
