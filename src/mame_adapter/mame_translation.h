#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvenor::mame {

/// MAME's words for a cps2mame command line, and what was changed on the way, for the player.
struct Translation {
    std::vector<std::string> arguments; ///< for mame, without the program name
    std::vector<std::string> notes;     ///< one line per word dropped or fixed, with the reason
};

/// Translates the words that the launcher hands cps2mame.exe (without the program name).
Translation translateForMame(const std::vector<std::string>& words);

/// The romset's MAME 0.251 name: renamed sets get their new name, others stay.
std::string_view mameRomset(std::string_view romset);

/// MAME's ROM path with the folder beside the emulator in front: "roms;" + configured, unless
/// configured already names it.
std::string rompathWithLocalRoms(std::string_view configured);

} // namespace tarvenor::mame
