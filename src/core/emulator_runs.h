#pragma once

#include "process_starter.h"
#include "run_report.h"

#include <map>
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

    /// Watches a started emulator, for the game romname (a catalogue token, or "" for none).
    /// Takes over its log descriptor. False when it cannot be watched (no process).
    bool add(const StartResult& started, const std::string& romname);

    /// Readable when a watched emulator may have ended; -1 before the first add.
    static int notifier();

    /// The watched emulators that have ended, each with the end of its log.
    std::vector<FinishedRun> collectEnded();

private:
    std::map<pid_t, std::pair<FinishedRun, int>> m_running; ///< the run so far, and its log
};

} // namespace tarvenor
