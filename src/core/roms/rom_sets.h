#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tarvenor {

/// What is known of a ROM's dump.
enum class RomDump : std::uint8_t {
    Good,
    Bad,  ///< "baddump": the checksums are of a dump known to be wrong
    None, ///< "nodump": no dump exists; nothing is looked for
};

/// One ROM file of a set, as MAME 0.251 lists it, with its public checksums.
struct RomFile {
    std::string_view name;
    std::string_view merge; ///< its name in the parent set, "" when the set's own
    std::uint32_t size = 0;
    std::uint32_t crc = 0; ///< CRC-32; 0 for no dump
    std::string_view sha1; ///< 40 lower-case hex digits; "" for no dump
    RomDump dump = RomDump::Good;
};

/// What MAME 0.251 needs for one set: its files, its parent, and the device sets whose ROMs it
/// uses. Facts only, from `mame -listxml`: names, sizes and checksums, never ROM data.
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
