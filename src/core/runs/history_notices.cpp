#include "core/runs/history_notices.h"

#include <algorithm>
#include <iterator>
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
            m_lastFailure.clear();
        return std::nullopt;
    }
    std::string failure =
        std::string(play ? "play:" : "choice:") + std::to_string(static_cast<int>(outcome.problem));
    if (failure == m_lastFailure)
        return std::nullopt;
    m_lastFailure = std::move(failure);
    const Wording say = wording ? wording() : Wording();
    const std::pair<SaveProblem, Text> kReasons[] = {
        {SaveProblem::NoPermission,
         m_playersOwnFolder ? Text::ReasonNoPermissionOwn : Text::ReasonNoPermission},
        {SaveProblem::DiskFull,
         m_playersOwnFolder ? Text::ReasonDiskFullOwn : Text::ReasonDiskFull},
        {SaveProblem::ReadOnlyMedium,
         m_playersOwnFolder ? Text::ReasonReadOnlyOwn : Text::ReasonReadOnly},
        {SaveProblem::Busy, Text::ReasonHistoryBusy},
        {SaveProblem::HeldByOther, Text::ReasonHistoryHeld},
        {SaveProblem::NotAFile, Text::ReasonHistoryNotAFile},
        {SaveProblem::TooLarge, Text::ReasonHistoryTooLarge},
    };
    const auto known =
        std::find_if(std::begin(kReasons), std::end(kReasons),
                     [&outcome](const auto& row) { return row.first == outcome.problem; });
    // A reason the launcher knows is told in the player's language, after the file's name; any
    // other is the system's own words, which name the file themselves.
    const bool told = known != std::end(kReasons) && !outcome.file.empty();
    std::string text =
        say(play ? Text::PlayNotKept : Text::NoticeChoice, {told ? outcome.file : outcome.failure});
    if (known != std::end(kReasons))
        text += "\n\n" + say(known->second);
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
    if (outcome.problem == SaveProblem::TooLarge)
        return say(Text::HistoryNotRead, {outcome.file}) + "\n\n" + say(Text::ReasonHistoryTooLarge)
               + "\n\n" + say(Text::NextHistoryTooLarge);
    if (outcome.problem == SaveProblem::NotAFile)
        return say(Text::HistoryNotRead, {outcome.file}) + "\n\n" + say(Text::ReasonHistoryNotAFile)
               + "\n\n" + say(Text::NextHistoryRead);
    // Any other reason is the system's own words, which name the file themselves.
    return say(Text::HistoryNotRead, {outcome.failure}) + "\n\n" + say(Text::NextHistoryRead);
}

} // namespace tarvenor
