#include "core/runs/game_sessions.h"

#include "core/runs/play_history.h"

#include <cstdio>
#include <iterator>
#include <utility>

namespace tarvenor {

GameSessions::GameSessions(std::filesystem::path programDir, std::filesystem::path helperDir)
    : m_programDir(std::move(programDir)),
      m_helperDir(helperDir.empty() ? m_programDir : std::move(helperDir))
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
    out.backToLauncher = ended.any && !ended.othersRunning;
    m_failuresWhileAway.insert(m_failuresWhileAway.end(),
                               std::make_move_iterator(ended.failures.begin()),
                               std::make_move_iterator(ended.failures.end()));
    if (out.backToLauncher)
        out.failures = std::exchange(m_failuresWhileAway, {});
    if (ended.plays.empty())
        return out;
    const PlayHistory history(m_programDir);
    for (const auto& [row, seconds] : ended.plays) {
        std::string failure;
        if (!history.add(row, seconds, day, &failure))
            std::fprintf(stderr, "tarvenor: what was played is not kept: %s\n", failure.c_str());
        out.rowsPlayed.push_back(row);
    }
    return out;
}

} // namespace tarvenor
