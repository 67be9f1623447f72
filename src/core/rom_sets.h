#pragma once

#include <span>
#include <string_view>

namespace tarvenor {

/// One ROM file of a set, as MAME 0.251 lists it.
struct RomFile {
    std::string_view name;
    std::string_view merge; ///< its name in the parent set, "" when the set's own
};

/// What MAME 0.251 needs for one set: its files, its parent, and the device sets whose ROMs it
/// uses. Facts only, from `mame -listxml`: names and no checksums.
struct RomSet {
    std::string_view name;   ///< the MAME 0.251 name
    std::string_view parent; ///< "" for a parent set
    std::span<const std::string_view> devices;
    std::span<const RomFile> files;
};

/// Every set the catalogue's games need, their parents and device sets included (generated:
/// generated/rom_sets_data.cpp).
extern const std::span<const RomSet> kRomSets;

/// The set called name, or nullptr.
const RomSet* findRomSet(std::string_view name);

} // namespace tarvenor
