#pragma once

#include "core/pads/quit_hold.h"
#include "core/runs/emulator_runs.h"
#include "core/runs/play_history_keeper.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenor {

/// Everything between a started game and its end: the emulators the launcher started, what
/// was played, and the player's quitting from a pad. Windows ask it to start a game and hear
/// from it how the games ended; they keep no game state of their own.
class GameSessions {
public:
    /// Plays are kept in the play history in programDir; the log keeper that ends what a quit
    /// game left is found in helperDir (the install's folder), or in programDir when none is given.
    explicit GameSessions(std::filesystem::path programDir, std::filesystem::path helperDir = {});

    /// Where the words of the messages come from: read when a message is made, English until
    /// this is set.
    void setWording(std::function<Wording()> wording) { m_runs.setWording(std::move(wording)); }

    /// The pad combination that ends the games, as read with the other settings at start-up.
    void setQuitCombination(QuitCombination combination) { m_quit = std::move(combination); }
    const QuitCombination& quitCombination() const { return m_quit; }

    /// A press of Run: starts the chosen game and watches it until it ends (see
    /// EmulatorRuns::start). Nothing when the game is on its way; otherwise why it did not start,
    /// in the player's words.
    std::optional<std::string> start(Declarations& run, const LaunchControls& controls,
                                     const SettingsFile& settings, ProcessStarter& starter,
                                     std::string_view knownMissing = {});

    /// Whether a game the launcher started has not been heard end: the pads, the ROM marks'
    /// deep check and the window ask.
    bool anyRunning() const { return m_runs.anyRunning(); }

    /// Readable when a game may have ended; -1 before the first game started.
    static int notifier() { return EmulatorRuns::notifier(); }

    /// Where what was played, the favourites and the list's view are read and saved, off the
    /// caller's thread.
    PlayHistoryKeeper& history() { return m_history; }

    /// What the games that ended since the last call came to. Their plays are on their way to
    /// the history, followed by a read of it.
    struct Ended {
        bool any = false;            ///< at least one game ended
        bool backToLauncher = false; ///< the last game the launcher started has ended
        /// A message for each that failed, in words. One that failed while another game still
        /// runs, perhaps full screen, waits: it comes with the end of the last game, when the
        /// player is back.
        std::vector<std::string> failures;
        std::vector<int> rowsPlayed; ///< the rows whose plays are being kept, in order
    };
    /// Hears the games that ended, and hands each play to the history with day (YYYY-MM-DD).
    Ended takeEnded(std::string_view day);

    /// The player held the pad's combination: every game is asked to end (the polite end), and
    /// that end is no failure. The firm end after kGraceToEnd goes to the log keeper beside the
    /// launcher, which outlives it; the process groups it could not take, for endWhatIsLeft.
    std::vector<pid_t> quit() { return m_runs.endAll(m_helperDir / kLogKeeperName); }

    /// How long the games asked to end have before what is left of them is ended at once.
    static constexpr std::chrono::seconds kGraceToEnd = EmulatorRuns::kGraceToEnd;

    /// The firm end: whatever is left of groups is ended at once.
    void endWhatIsLeft(const std::vector<pid_t>& groups) { m_runs.endWhatIsLeft(groups); }

private:
    std::filesystem::path m_programDir;
    std::filesystem::path m_helperDir;
    EmulatorRuns m_runs;
    QuitCombination m_quit;
    std::vector<std::string> m_failuresWhileAway; ///< waiting for the player to be back
    PlayHistoryKeeper m_history; ///< last: its pending saves are finished before the rest goes
};

} // namespace tarvenor
