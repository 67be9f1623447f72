#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvenor {

/// What the launcher knows of a run once its program has ended.
struct FinishedRun {
    std::string title;   ///< the game's title; "" when no game was chosen
    std::string romset;  ///< its romset, without the trailing blank
    std::string program; ///< the file that was started
    bool throughWine = false;
    int status = 0;      ///< as waitpid reports it; -1 when it is not known
    std::string output;  ///< the end of what the program wrote
    std::string logPath; ///< where all of it is; "" when it went nowhere
};

/// True for a run that ended with a non-zero exit status or by a signal.
bool runFailed(int status);

/// The lines of output that say why a run failed: the lines that match what MAME, Wine and the
/// MAME adapter say when a game cannot run, or else the last few lines. Control characters and
/// terminal colour codes are taken out, and very long lines cut.
std::vector<std::string> explainingLines(std::string_view output);

/// The player's message for a failed run, as plain text: the game, what ended and how, the lines
/// that explain it, and where the whole output is.
std::string describeFailedRun(const FinishedRun& run);

} // namespace tarvenor
