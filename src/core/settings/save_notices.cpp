#include "core/settings/save_notices.h"

#include "core/settings/device_options.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tarvenor {
namespace {

/// What a save was for, as the player knows it.
enum class Saved { RunOptions, Joystick, Language, Choice };

Saved whatWasSaved(std::string_view section, std::string_view key)
{
    if (section == kJoystickSetting.section && key == kJoystickSetting.key)
        return Saved::Joystick;
    if (section == "General" && key == "language")
        return Saved::Language;
    if (section == kSoundCardSetting.section
        && (key == kSoundCardSetting.key || key == kSoundRateSetting.key))
        return Saved::Choice;
    return Saved::RunOptions;
}

std::string failureKey(std::string_view section, std::string_view key, const WriteOutcome& outcome)
{
    return std::to_string(static_cast<int>(whatWasSaved(section, key))) + ":"
           + std::to_string(static_cast<int>(outcome.problem));
}

/// When a choice that could not be saved can be saved: once whatever stood in its way is gone.
Text nextChoice(SaveProblem problem)
{
    switch (problem) {
    case SaveProblem::Busy:
    case SaveProblem::HeldByOther:
        return Text::NextChoiceLocked;
    case SaveProblem::MayBeTorn:
        return Text::NextChoiceChecked;
    case SaveProblem::NotAFile:
        return Text::NextChoiceMoved;
    default:
        return Text::NextChoice;
    }
}

} // namespace

std::string toldSaveFailure(const Wording& say, Text whatWasNotSaved, const WriteOutcome& outcome,
                            bool playersOwnFolder, const SaveReasonWords& words)
{
    const std::pair<SaveProblem, std::optional<Text>> kReasons[] = {
        {SaveProblem::NoPermission,
         playersOwnFolder ? Text::ReasonNoPermissionOwn : Text::ReasonNoPermission},
        {SaveProblem::DiskFull, playersOwnFolder ? Text::ReasonDiskFullOwn : Text::ReasonDiskFull},
        {SaveProblem::ReadOnlyMedium,
         playersOwnFolder ? Text::ReasonReadOnlyOwn : Text::ReasonReadOnly},
        {SaveProblem::Busy, words.busy},
        {SaveProblem::HeldByOther, words.heldByOther},
        {SaveProblem::NotAFile, words.notAFile},
        {SaveProblem::MayBeTorn, words.mayBeTorn},
        {SaveProblem::TooLarge, words.tooLarge},
    };
    const auto known =
        std::find_if(std::begin(kReasons), std::end(kReasons), [&outcome](const auto& row) {
            return row.first == outcome.problem && row.second;
        });
    // A reason the launcher knows is told in the player's language, after the file's name; any
    // other is the system's own words, which name the file themselves.
    const bool told = known != std::end(kReasons) && !outcome.file.empty();
    std::string text = say(whatWasNotSaved, {told ? outcome.file : outcome.failure});
    if (known != std::end(kReasons))
        text += "\n\n" + say(*known->second);
    return text;
}

std::optional<std::string> SaveNotices::onSave(std::string_view section, std::string_view key,
                                               const WriteOutcome& outcome,
                                               const std::function<Wording()>& wording)
{
    if (outcome.stored) {
        // A value that was stored already says nothing of whether the file can be written.
        if (!outcome.unchanged)
            m_lastFailure.clear();
        if (!outcome.unlocked || m_toldUnlocked)
            return std::nullopt;
        m_toldUnlocked = true;
        return (wording ? wording() : Wording())(m_playersOwnFolder ? Text::NoticeUnlockedOwn
                                                                    : Text::NoticeUnlocked);
    }
    const std::string failure = failureKey(section, key, outcome);
    if (failure == m_lastFailure)
        return std::nullopt;
    m_lastFailure = failure;
    const Wording say = wording ? wording() : Wording();
    const Saved saved = whatWasSaved(section, key);
    static constexpr Text kWhat[] = {Text::NoticeRunOptions, Text::NoticeJoystick,
                                     Text::NoticeLanguage, Text::NoticeChoice};
    std::string text =
        toldSaveFailure(say, kWhat[static_cast<int>(saved)], outcome, m_playersOwnFolder,
                        {Text::ReasonBusy, Text::ReasonHeldByOther, Text::ReasonNotAFile,
                         Text::ReasonMayBeTorn, std::nullopt});
    // A Run writes its options again at every press; nothing writes a dialog's choice again
    // but the player making it again, once what stood in the way is gone.
    text += "\n\n" + say(saved == Saved::RunOptions ? Text::NextRun : nextChoice(outcome.problem));
    return text;
}

} // namespace tarvenor
