#pragma once

#include "core/player_texts.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvenor {

/// Whether a catalogue game's ROM set is found in the roms folder, in the player's words.
/// "Found" means every file MAME needs is there by name; nothing is checksummed.
struct RomMark {
    bool found = false;
    std::string text; ///< where it was found, or what is missing, in the player's language
};

/// The roms folder beside the emulator file that Run would start (the same search), or empty
/// when there is no emulator to find.
std::filesystem::path romFolderFor(const std::filesystem::path& programDir, const char* pathValue);

/// Where the marks come from: the roms folder beside the emulator that Run would start, and a
/// print of what decides it (which emulator file, what it is now, whether roms is there). While
/// the print stays the same, only a change inside roms can change the marks.
struct RomPlace {
    std::filesystem::path roms; ///< empty when there is no emulator to find
    std::string print;
};
RomPlace romPlaceFor(const std::filesystem::path& programDir, const char* pathValue);

/// The marks of the catalogue's games, by list position, and the files and folders they were
/// read from (to watch for changes); nullopt when roms is no folder, or holds no set of any
/// catalogue game, so that a player whose ROMs live elsewhere sees no marks at all. Each archive
/// is read at most once.
struct RomMarks {
    std::vector<RomMark> games;
    std::vector<std::filesystem::path> sources;
};
std::optional<RomMarks> markGames(const std::filesystem::path& roms,
                                  const Wording& wording = Wording());

} // namespace tarvenor
