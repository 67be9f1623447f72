#pragma once

#include "core/texts/player_texts.h"

#include <filesystem>
#include <string>

namespace tarvenor {

/// Where the picture in the preview came from, or where one would go: what its tip and
/// accessible description tell the player.
struct PreviewOrigin {
    enum class Kind {
        Nothing,  ///< no game chosen, or not even the test card could be shown
        Own,      ///< the launcher's own preview, snaps/<token> .gif
        Snapshot, ///< one of the player's snapshots
        TestCard, ///< no picture: the test card
    };
    Kind kind = Kind::Nothing;
    std::string token;            ///< the chosen game's token, with its blank
    std::filesystem::path shown;  ///< the preview or snapshot shown
    std::filesystem::path ownDir; ///< the launcher's snaps folder
    /// Known once the snapshots were looked for: where they are kept.
    bool searched = false;
    bool mame = false;
    std::filesystem::path snapshotFolder; ///< the first snapshot folder; empty for none
    bool withoutBlank = false;            ///< snaps/<romset>.gif is there, without the blank
};

/// Looks in the launcher's snaps folder for a picture named for token without its blank.
bool pictureWithoutBlank(const std::filesystem::path& ownDir, const std::string& token);

/// The preview's tip and accessible description in the player's words; "" for nothing. home
/// shortens paths to "~".
std::string describePreview(const PreviewOrigin& origin, const Wording& say, const char* home);

} // namespace tarvenor
