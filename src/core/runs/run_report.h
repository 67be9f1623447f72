#pragma once

#include "core/texts/player_texts.h"
#include "platform/processes/process_starter.h"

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
    int status = 0;         ///< as waitpid reports it; -1 when it is not known
    std::string output;     ///< the end of what the program wrote
    std::string logPath;    ///< where all of it is; "" when it went nowhere
    bool windows32 = false; ///< a 32-bit Windows program
    double seconds = -1;    ///< how long it ran; -1 when it is not known
    /// What the game list knew stops the game (its ROM set's missing files, named first); ""
    /// for a set it knew as good, or as wrong or damaged, with which MAME starts the game.
    std::string knownMissing;
    int row = -1;               ///< the catalogue row that was run; -1 when none was chosen
    bool quitByPlayer = false;  ///< ended because the player asked, from a pad: no failure
    bool logBounded = false;    ///< a log keeper kept the log within bounds
    bool outputDropped = false; ///< the log's middle was left out to keep it within bounds
};

/// What makes a line of a run's output explain its failure.
struct Explaining {
    /// Wine's warning about its 32-bit part means something only for a 32-bit program: Debian's
    /// wrapper prints it at every start.
    bool windows32 = false;
    /// The launcher already says what is wrong with the ROM set: MAME's lines about single files
    /// add nothing; its summary lines are kept.
    bool missingKnown = false;
};

/// True for a run that ended with a non-zero exit status or by a signal.
bool runFailed(int status);

/// Whether MAME said it would not start the machine (files are missing), however long the
/// program took to say it (Wine may take seconds).
bool mameRefusedToStart(std::string_view output);

/// Whether a failed run is the start the game list's marks foresaw: MAME said so, or the run
/// ended before a game could have played. A run that went on longer did play, whatever the marks
/// said (a set put in after they were made, or one the emulator takes after all).
bool didNotStartAsMarked(const FinishedRun& run);

/// The lines of output that say why a run failed: the lines that match what MAME, Wine and the
/// MAME adapter say when a game cannot run, or else the last few lines. Lines are taken as a
/// terminal shows them: a bare carriage return starts the line over. Escape sequences, control
/// characters and bidirectional controls are taken out, and very long lines cut.
std::vector<std::string> explainingLines(std::string_view output, const Explaining& how = {});

/// The player's message for a failed run, as plain text: first in plain words what happened to
/// which game, then the program and how it ended, the lines that explain it, and where the whole
/// output is.
std::string describeFailedRun(const FinishedRun& run, const Wording& say = Wording());

/// The player's message for a Run whose emulator did not start: the game, then the reason and
/// what to do.
std::string describeFailedStart(const StartResult& start, std::string_view title,
                                const Wording& say = Wording());

} // namespace tarvenor
