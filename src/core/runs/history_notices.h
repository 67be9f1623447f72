#pragma once

#include "core/runs/play_history_keeper.h"
#include "core/texts/player_texts.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace tarvenor {

/// Decides when the player hears that the play history could not be saved, as the settings'
/// save notices do: what was not kept, why, and what happens next. A notice comes for the first
/// failure, again after a save that wrote the file or for another reason, and never while the
/// same failure repeats. A read of the file that fails is told as well, once while it keeps
/// failing for the same reason.
class HistoryNotices {
public:
    /// playersOwnFolder: the history is in the player's own folder of a system install.
    explicit HistoryNotices(bool playersOwnFolder = false) : m_playersOwnFolder(playersOwnFolder) {}

    /// Takes in what one of the keeper's jobs came to. The notice to show now, if any, in the
    /// words that wording gives (read only when there is a notice; English when empty).
    std::optional<std::string> onKept(const PlayHistoryKeeper::Kept& kept,
                                      const std::function<Wording()>& wording = {});

private:
    /// A read of the file: a notice when it could not be read, once for each reason.
    std::optional<std::string> onRead(const WriteOutcome& outcome,
                                      const std::function<Wording()>& wording);

    std::string m_lastReadFailure; ///< why the last read failed; empty after one that did not
    /// What failed and why, as told since the last save that wrote the file.
    std::set<std::string> m_toldFailures;
    bool m_playersOwnFolder = false;
};

} // namespace tarvenor
