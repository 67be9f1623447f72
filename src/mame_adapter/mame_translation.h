#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvenor::mame {

/// MAME's words for a cps2mame command line, and what was changed on the way, for the player.
struct Translation {
    std::vector<std::string> arguments; ///< for mame, without the program name
    std::vector<std::string> notes;     ///< one line per word dropped or fixed, with the reason
    bool hasGame = false;               ///< the first argument names the system to run
};

/// What the adapter says, and nothing else, when the launcher names no game.
inline constexpr std::string_view kNoGameMessage =
    "No game chosen: pick a title in the list, then Run This Game";

/// Translates the words that the launcher hands cps2mame.exe (without the program name). Only
/// the launcher's own words pass, translated: a stored value can carry any word, and MAME has
/// options that run scripts or write files, so every other word is dropped with a note. The
/// information screens MAME shows before a game are skipped.
Translation translateForMame(const std::vector<std::string>& words);

} // namespace tarvenor::mame
