#pragma once

#include "core/roms/rom_places.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenor {

/// Where the player's snapshots of the emulator that Run would start are looked for.
struct SnapshotPlaces {
    bool mame = false; ///< MAME through the adapter: its snapshot folders and its set names
    /// The snapshot folders in order; beside each, the pack of the same name (folder.zip,
    /// folder.7z) stands for it, as MAME reads them.
    std::vector<std::filesystem::path> folders;
};

/// The snapshot folders for the emulator of place: for the MAME adapter, the snapshot_directory
/// of the mame.ini that it reads ("snap" when it sets none), $HOME and ${NAME} expanded and
/// relative folders taken from the emulator's folder, where MAME starts; for another emulator,
/// snap beside it. None when there is no emulator.
SnapshotPlaces snapshotPlacesFor(const RomPlace& place, const char* home);

/// The names a title's snapshots go by, best first: for MAME its set name, then its parent's;
/// for another emulator the catalogue's romset.
std::vector<std::string> snapshotSetNames(std::string_view token, bool mame);

/// path as the player reads it: their home folder written as "~".
std::string shownPath(const std::filesystem::path& path, const char* home);

} // namespace tarvenor
