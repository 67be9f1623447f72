/*
 * Keeps track of each emulator the launcher started, from its start until its end has been
 * collected. start runs the game through runGame, and add records what the starter returned in
 * m_running, keyed by pid: the FinishedRun so far, the log descriptor, a pidfd of the game, its
 * session, its mark and its start time. takeEnded relies on collectEnded, which matches the
 * children the reaper collected against m_running, fills in status, duration and log tail, and
 * closes their descriptors. endAll asks every game to end and hands its firm end to the log
 * keeper; when that fails, it keeps a duplicated pidfd in m_firmEnds for endWhatIsLeft.
 */
#include "core/runs/emulator_runs.h"

#include "core/catalogue/catalogue.h"
#include "core/runs/play_history.h"
#include "platform/processes/bounded_log.h"
#include "platform/processes/child_reaper.h"
#include "platform/processes/firm_end.h"
#include "platform/processes/game_mark.h"
#include "platform/processes/process_group.h"
#include "platform/processes/run_log.h"

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tarvenor {
namespace {

// Enough for every line that explains a failure; the whole log stays on disk.
constexpr std::size_t kTailBytes = 64 * 1024;

} // namespace

EmulatorRuns::~EmulatorRuns()
{
    // Closes the descriptors still held for runs not yet collected, and the duplicates kept for
    // firm ends.
    for (auto& [pid, running] : m_running) {
        if (running.logFd >= 0)
            ::close(running.logFd);
        if (running.gameEnd >= 0)
            ::close(running.gameEnd);
    }
    for (auto& [group, firm] : m_firmEnds) {
        if (firm.gameEnd >= 0)
            ::close(firm.gameEnd);
    }
}

std::optional<std::string> EmulatorRuns::start(Declarations& run, const LaunchControls& controls,
                                               const SettingsFile& settings,
                                               ProcessStarter& starter,
                                               std::string_view knownMissing)
{
    // The title stays empty when the chosen row is not a catalogue position.
    const std::string_view title = isCataloguePosition(run.chosenRow)
                                       ? kCatalogue[static_cast<std::size_t>(run.chosenRow)].title
                                       : std::string_view();
    const StartResult result = runGame(run, controls, settings, starter);
    // A failed start is only described; nothing is added to m_running.
    if (!result.started)
        return describeFailedStart(result, title, wording());
    add(result, run.romname, title, knownMissing, run.chosenRow);
    return std::nullopt;
}

EmulatorRuns::Ended EmulatorRuns::takeEnded()
{
    Ended ended;
    // The wording is fetched at most once per call, and only when a failure has to be worded.
    std::optional<Wording> say;
    for (const FinishedRun& run : collectEnded()) {
        ended.any = true;
        // Runs with row -1 are never counted as plays. llround rounds half away from zero, so 61.5
        // seconds becomes 62.
        if (run.row >= 0 && countsAsPlay(run))
            ended.plays.emplace_back(run.row, std::llround(run.seconds));
        // A run the player ended through endAll is not reported, even with a signal status.
        if (!runFailed(run.status) || run.quitByPlayer)
            continue;
        if (!say)
            say = wording();
        ended.failures.push_back(describeFailedRun(run, *say));
    }
    // Taken after the collection, so it covers only the emulators still watched.
    ended.othersRunning = !m_running.empty();
    return ended;
}

bool EmulatorRuns::add(const StartResult& started, const std::string& romname,
                       std::string_view title, std::string_view knownMissing, int row)
{
    // add owns the descriptors it is given, so it closes them when it cannot watch the run.
    if (started.pid <= 0 || childEndNotifier() < 0) {
        if (started.logFd >= 0)
            ::close(started.logFd);
        if (started.gameEnd >= 0)
            ::close(started.gameEnd);
        return false;
    }
    FinishedRun run;
    run.romset = std::string(romsetOf(romname));
    run.title = std::string(title);
    run.program = started.program.string();
    run.throughWine = started.throughWine;
    run.windows32 = started.windows32;
    run.logPath = started.log.string();
    run.logBounded = started.logBounded;
    run.knownMissing = std::string(knownMissing);
    // A row outside the catalogue is stored as -1, which takeEnded treats as no play.
    run.row = isCataloguePosition(row) ? row : -1;
    // The starter's pidfd, never one opened now: the game may have ended and been collected
    // since, and its id be another program's.
    m_running[started.pid] = {std::move(run),  started.logFd, started.gameEnd,
                              started.session, started.mark,  std::chrono::steady_clock::now()};
    return true;
}

std::vector<pid_t> EmulatorRuns::endAll(const std::filesystem::path& keeper)
{
    std::vector<pid_t> asked;
    for (auto& [pid, running] : m_running) {
        // Each emulator starts in a process group of its own, whose id is the game's own; what it
        // started in groups or sessions of their own carry its mark.
        const bool askedGame = signalGame(running.gameEnd, pid);
        const bool askedOthers = signalMarkedProcesses(running.mark, SIGTERM) > 0;
        // When the game or any marked process was asked to end, its end is the player's and not a
        // failure.
        if (askedGame || askedOthers) {
            running.run.quitByPlayer = true;
            // The firm end stays here when there is no keeper or the handover fails; the pid is
            // then returned for endWhatIsLeft.
            if (keeper.empty()
                || !handOverFirmEnd(keeper, running.gameEnd, pid, running.session, kGraceToEnd,
                                    running.mark)) {
                // Kept for the firm end: by then the game may have ended and been collected.
                FirmEnd& firm = m_firmEnds[pid];
                // If the same pid was kept before, its earlier duplicate is closed before it is
                // replaced.
                if (firm.gameEnd >= 0)
                    ::close(firm.gameEnd);
                // A duplicate, because collectEnded closes running.gameEnd once the game is
                // collected, while the firm end may come later.
                firm = {running.gameEnd >= 0 ? ::fcntl(running.gameEnd, F_DUPFD_CLOEXEC, 0) : -1,
                        running.mark};
                asked.push_back(pid);
            }
        }
    }
    return asked;
}

void EmulatorRuns::endWhatIsLeft(const std::vector<pid_t>& groups)
{
    for (const pid_t group : groups) {
        const auto it = m_firmEnds.find(group);
        // Groups with no kept firm end, or ones already handled, are skipped.
        if (it == m_firmEnds.end())
            continue;
        signalGame(it->second.gameEnd, group, SIGKILL);
        killMarkedProcesses(it->second.mark);
        if (it->second.gameEnd >= 0)
            ::close(it->second.gameEnd);
        // Erased once handled, so a group is ended firmly at most once.
        m_firmEnds.erase(it);
    }
}

int EmulatorRuns::notifier()
{
    return childEndNotifier();
}

std::vector<FinishedRun> EmulatorRuns::collectEnded()
{
    std::vector<FinishedRun> finished;
    for (const ChildEnd& ended : takeEndedChildren()) {
        // Children this object did not add are ignored.
        const auto it = m_running.find(ended.pid);
        if (it == m_running.end())
            continue;
        // Moved out before erase, so the run and its descriptors outlive the map entry.
        Running running = std::move(it->second);
        m_running.erase(it);
        FinishedRun& run = running.run;
        run.status = ended.status;
        // The steady clock keeps the duration correct even if the wall clock changes during play.
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - running.started)
                .count();
        run.output = readLogTail(running.logFd, kTailBytes);
        // Only a bounded log is asked whether it dropped output.
        run.outputDropped = run.logBounded && logLeftSomethingOut(running.logFd);
        // The log keeper ends what the game left running; without one, it is asked here.
        if (!run.logBounded)
            signalMarkedProcesses(running.mark, SIGTERM);
        if (running.logFd >= 0)
            ::close(running.logFd);
        if (running.gameEnd >= 0)
            ::close(running.gameEnd);
        finished.push_back(std::move(run));
    }
    return finished;
}

} // namespace tarvenor
