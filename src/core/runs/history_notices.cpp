#include "core/runs/history_notices.h"

#include "core/settings/save_notices.h"

#include <utility>

namespace tarvenor {

std::optional<std::string> HistoryNotices::onKept(const PlayHistoryKeeper::Kept& kept,
                                                  const std::function<Wording()>& wording)
{
    using Job = PlayHistoryKeeper::Kept::Job;
    const WriteOutcome& outcome = kept.outcome;
    if (kept.job == Job::Read)
        return onRead(outcome, wording);
    const bool play = kept.job == Job::Play;
    if (outcome.stored) {
        // A value that was stored already says nothing of whether the file can be written.
        if (!outcome.unchanged)
            m_toldFailures.clear();
        return std::nullopt;
    }
    // Plays and choices may take turns failing for a cause that stays (a file too large to
    // read): each is told once until a save writes the file again.
    std::string failure =
        std::string(play ? "play:" : "choice:") + std::to_string(static_cast<int>(outcome.problem));
    if (!m_toldFailures.insert(std::move(failure)).second)
        return std::nullopt;
    const Wording say = wording ? wording() : Wording();
    std::string text = toldSaveFailure(
        say, play ? Text::PlayNotKept : Text::NoticeChoice, outcome, m_playersOwnFolder,
        {Text::ReasonHistoryBusy, Text::ReasonHistoryHeld, Text::ReasonHistoryNotAFile,
         std::nullopt, Text::ReasonHistoryTooLarge});
    // A play that was not kept is gone; a choice holds while the launcher stays open. A file too
    // large to read stays so until the player moves it: waiting mends nothing.
    text += "\n\n"
            + say(outcome.problem == SaveProblem::TooLarge ? Text::NextHistoryTooLarge
                  : play                                   ? Text::NextPlay
                                                           : Text::NextChoice);
    return text;
}

std::optional<std::string> HistoryNotices::onRead(const WriteOutcome& outcome,
                                                  const std::function<Wording()>& wording)
{
    if (outcome.stored) {
        m_lastReadFailure.clear();
        return std::nullopt;
    }
    // Each refresh reads the file again: the same failure is told once.
    std::string failure = std::to_string(static_cast<int>(outcome.problem));
    if (failure == m_lastReadFailure)
        return std::nullopt;
    m_lastReadFailure = std::move(failure);
    const Wording say = wording ? wording() : Wording();
    // A file too large to read, or something else in its place, stays so until the player moves
    // it: waiting mends nothing, and a new history starts once it is gone.
    if (outcome.problem == SaveProblem::TooLarge || outcome.problem == SaveProblem::NotAFile)
        return say(Text::HistoryNotRead, {outcome.file}) + "\n\n"
               + say(outcome.problem == SaveProblem::TooLarge ? Text::ReasonHistoryTooLarge
                                                              : Text::ReasonHistoryNotAFile)
               + "\n\n" + say(Text::NextHistoryTooLarge);
    // Any other reason is the system's own words, which name the file themselves.
    return say(Text::HistoryNotRead, {outcome.failure}) + "\n\n" + say(Text::NextHistoryRead);
}

} // namespace tarvenor
