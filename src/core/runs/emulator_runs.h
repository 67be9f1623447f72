#pragma once

#include "core/runs/command_line.h"
#include "core/runs/run_report.h"
#include "platform/processes/process_starter.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvenor {

/// The emulators the launcher started and has not yet heard end. It never waits for one: the
/// child reaper collects each as it ends, and notifier() tells the event loop when to ask.
class EmulatorRuns {
public:
    EmulatorRuns() = default;
    ~EmulatorRuns();
    EmulatorRuns(const EmulatorRuns&) = delete;
    EmulatorRuns& operator=(const EmulatorRuns&) = delete;

    /// Where the words of the messages come from: read when a message is made, English until
    /// this is set.
    void setWording(std::function<Wording()> wording) { m_wording = std::move(wording); }

    /// A press of Run: starts the chosen game with runGame and watches the emulator it started,
    /// whose log and game are kept here until it ends. knownMissing: what the game list knows is
    /// missing from the game's ROM set, "" when nothing is. Nothing when the game is on its way;
    /// otherwise why it did not start, in the player's words.
    std::optional<std::string> start(Declarations& run, const LaunchControls& controls,
                                     const SettingsFile& settings, ProcessStarter& starter,
                                     std::string_view knownMissing = {});

    /// What the emulators that ended since the last call came to.
    struct Ended {
        bool any = false;                  ///< at least one watched emulator ended
        bool othersRunning = false;        ///< an emulator the launcher started still runs
        std::vector<std::string> failures; ///< a message for each that failed, in words
        /// The rows played, each with how long, to the second (see countsAsPlay).
        std::vector<std::pair<int, long long>> plays;
    };
    Ended takeEnded();

    /// Watches a started emulator, for the game romname (a catalogue token, or "" for none)
    /// whose title is title. Takes over its log descriptor. False when it cannot be watched.
    bool add(const StartResult& started, const std::string& romname, std::string_view title,
             std::string_view knownMissing = {}, int row = -1);

    /// The player asked to end the games (from a pad): every watched emulator's process group is
    /// asked to end, and that end is no failure. The firm end after kGraceToEnd is handed to the
    /// log keeper at keeper, which checks it against the game's own process and outlives the
    /// launcher. The groups whose firm end could not be handed over, for endWhatIsLeft.
    std::vector<pid_t> endAll(const std::filesystem::path& keeper = {});

    /// How long the games endAll asked to end have before what is left of them is ended at once.
    static constexpr std::chrono::seconds kGraceToEnd{3};

    /// Ends at once whatever is left of the games of groups that endAll could not hand over,
    /// after kGraceToEnd: each group while its game runs, checked against the game's pidfd, and
    /// whatever carries the game's mark.
    void endWhatIsLeft(const std::vector<pid_t>& groups);

    /// Whether an emulator the launcher started has not been heard end.
    bool anyRunning() const { return !m_running.empty(); }

    /// Readable when a watched emulator may have ended; -1 before the first add.
    static int notifier();

    /// The watched emulators that have ended, each with the end of its log.
    std::vector<FinishedRun> collectEnded();

private:
    Wording wording() const { return m_wording ? m_wording() : Wording(); }

    struct Running {
        FinishedRun run;
        int logFd = -1;
        int gameEnd = -1;   ///< a pidfd of the game: tells whether the game itself still runs
        pid_t session = -1; ///< the session the game was started in
        std::string mark;   ///< the environment entry of the game and all it started
        std::chrono::steady_clock::time_point started;
    };
    std::map<pid_t, Running> m_running;
    /// The games endAll asked to end whose firm end is left to endWhatIsLeft.
    struct FirmEnd {
        int gameEnd = -1;
        std::string mark;
    };
    std::map<pid_t, FirmEnd> m_firmEnds;
    std::function<Wording()> m_wording;
};

} // namespace tarvenor
