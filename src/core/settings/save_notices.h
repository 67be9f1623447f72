#pragma once

#include "core/settings/settings_file.h"
#include "core/texts/player_texts.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenor {

/// The words for why a save of one file failed, where they depend on the file: the reasons that
/// name it. A reason without words here is told in the system's own words.
struct SaveReasonWords {
    Text busy;
    Text heldByOther;
    Text notAFile;
    std::optional<Text> mayBeTorn;
    std::optional<Text> tooLarge;
};

/// A failed save told: what was not saved (whatWasNotSaved, given the file's name, or the
/// system's words when the launcher does not know the reason itself), then why. The step that
/// comes next is the caller's.
std::string toldSaveFailure(const Wording& say, Text whatWasNotSaved, const WriteOutcome& outcome,
                            bool playersOwnFolder, const SaveReasonWords& words);

/// Decides when the player hears that a settings save failed, and says what is true: what was
/// not saved, why, and what happens next. A notice comes for the first failure, again for a
/// failure after a save that wrote the file or for another reason, and never while the same failure
/// repeats. A save stored without a lock (the file system takes none) is told of once.
class SaveNotices {
public:
    /// playersOwnFolder: the settings are in the player's own folder of a system install, not in
    /// a program folder the player could move.
    explicit SaveNotices(bool playersOwnFolder = false) : m_playersOwnFolder(playersOwnFolder) {}

    /// Takes in the outcome of one save of section/key. The notice to show now, if any, in the
    /// words that wording gives (read only when there is a notice; English when empty), so
    /// that a Run's writes that succeed stay cheap.
    std::optional<std::string> onSave(std::string_view section, std::string_view key,
                                      const WriteOutcome& outcome,
                                      const std::function<Wording()>& wording = {});

private:
    /// What a failed save was about, and why it failed; empty after a save that succeeded.
    std::string m_lastFailure;
    /// Saves without a lock are told of once: nothing the player does changes it.
    bool m_toldUnlocked = false;
    bool m_playersOwnFolder = false;
};

} // namespace tarvenor
