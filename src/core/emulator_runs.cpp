/*
 * Keeps a map from process id to each watched run and its open log descriptor, filled by add once
 * start has had runGame launch an emulator. collectEnded matches the child reaper's ended children
 * against that map, so each run is reported once and then dropped with its descriptor closed.
 * takeEnded uses it to say whether anything ended, which runs failed and whether others still run.
 */
#include "core/emulator_runs.h"

#include "core/catalogue.h"
#include "platform/processes/child_reaper.h"
#include "platform/processes/run_log.h"

#include <unistd.h>

namespace tarvenor {
namespace {

// Enough for every line that explains a failure; the whole log stays on disk.
constexpr std::size_t kTailBytes = 64 * 1024;

} // namespace

// Runs still watched at destruction own their log descriptors, so those are closed here.
EmulatorRuns::~EmulatorRuns()
{
    for (auto& [pid, run] : m_running) {
        if (run.second >= 0)
            ::close(run.second);
    }
}

bool EmulatorRuns::add(const StartResult& started, const std::string& romname,
                       std::string_view title)
{
    // The log descriptor comes in with the call, so it is closed even when the run cannot be
    // watched.
    if (started.pid <= 0 || childEndNotifier() < 0) {
        if (started.logFd >= 0)
            ::close(started.logFd);
        return false;
    }
    FinishedRun run;
    run.romset = std::string(romsetOf(romname));
    run.title = std::string(title);
    run.program = started.program.string();
    run.throughWine = started.throughWine;
    run.logPath = started.log.string();
    m_running[started.pid] = {std::move(run), started.logFd};
    return true;
}

std::optional<std::string> EmulatorRuns::start(Declarations& run, const LaunchControls& controls,
                                               const SettingsFile& settings,
                                               ProcessStarter& starter)
{
    const StartResult result = runGame(run, controls, settings, starter);
    if (!result.started)
        return result.failure;
    // The title comes from the chosen row, not from the token, because rows may share a token;
    // without a valid row the title is empty.
    add(result, run.romname, isCataloguePosition(run.chosenRow)
                                 ? kCatalogue[static_cast<std::size_t>(run.chosenRow)].title
                                 : std::string_view());
    return std::nullopt;
}

EmulatorRuns::Ended EmulatorRuns::takeEnded()
{
    Ended ended;
    for (const FinishedRun& run : collectEnded()) {
        ended.any = true;
        if (runFailed(run.status))
            ended.failures.push_back(describeFailedRun(run));
    }
    ended.othersRunning = !m_running.empty();
    return ended;
}

int EmulatorRuns::notifier()
{
    return childEndNotifier();
}

std::vector<FinishedRun> EmulatorRuns::collectEnded()
{
    std::vector<FinishedRun> finished;
    for (const ChildEnd& ended : takeEndedChildren()) {
        const auto it = m_running.find(ended.pid);
        // An ended child that was never added is not one of these runs and is skipped.
        if (it == m_running.end())
            continue;
        auto [run, logFd] = std::move(it->second);
        m_running.erase(it);
        run.status = ended.status;
        run.output = readLogTail(logFd, kTailBytes);
        if (logFd >= 0)
            ::close(logFd);
        finished.push_back(std::move(run));
    }
    return finished;
}

} // namespace tarvenor
