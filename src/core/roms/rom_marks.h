#pragma once

#include "core/roms/rom_listings.h"
#include "core/roms/rom_places.h"
#include "core/texts/player_texts.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvenor {

/// Whether a catalogue game's ROM set lets it play, in the player's words.
struct RomMark {
    bool found = false; ///< the set is there and good, as far as is known
    std::string text;   ///< what was found where, or what is wrong, in the player's language
    /// MAME will not start the game with it: the set or some of its files (its own, its
    /// parent's or a device's) are missing or cannot be read. Wrong or damaged data alone does
    /// not stop it: MAME warns and starts the game.
    bool stops = false;
};

/// The marks of the catalogue's games, by list position, and the archives and folders they were
/// read from (to watch for changes); nullopt when none of the place's folders holds a set of any
/// catalogue game, so that a player whose ROMs live elsewhere sees no marks at all.
struct RomMarks {
    std::vector<RomMark> games;
    std::vector<std::filesystem::path> sources;
};

/// Through the MAME adapter, each set is judged as MAME 0.251 verifies it, by size and CRC in
/// MAME's ROM path, and by SHA1 where its data was read through. For any other emulator, whose
/// file lists are not known, only whether the set's archive or folder is in roms beside it.
std::optional<RomMarks> markGames(const RomPlace& place, RomListings& listings,
                                  const Wording& wording = Wording());

} // namespace tarvenor
