#pragma once

#include "core/roms/rom_sets.h"
#include "platform/roms/rom_listing.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenor {

/// One needed file as MAME's -verifyroms judges it.
enum class RomFileState : std::uint8_t {
    Good,
    BadDump,       ///< found as the table has it, and the table's dump is known to be bad
    NoDump,        ///< no dump exists; not looked for
    WrongLength,   ///< "INCORRECT LENGTH"
    WrongChecksum, ///< "INCORRECT CHECKSUM"
    NotFound,
    /// Size and CRC as MAME checks them, but its data's SHA1 is not the table's: MAME starts
    /// the game, and it does not play right.
    Damaged,
};

struct RomFileVerdict {
    const RomFile* file = nullptr;
    /// The set MAME names beside a missing file: "" for the set's own, the set that shares it
    /// (the parent), or the device set.
    std::string_view sharedWith;
    RomFileState state = RomFileState::NotFound;
    std::uint64_t foundSize = 0; ///< what was found, for the wrong ones
    std::uint32_t foundCrc = 0;
    const FoundSet* foundIn = nullptr; ///< where it was found
};

/// A set as MAME's -verifyroms sums it up.
enum class RomSetState : std::uint8_t {
    Good,          ///< "is good"
    BestAvailable, ///< "is best available": good, with known bad dumps
    Bad,           ///< "is bad": files missing or wrong
    NotFound,      ///< "not found": nothing of its own is there
    Damaged,       ///< good to -verifyroms, but the data of some files is not what it should be
};

struct RomSetVerdict {
    RomSetState state = RomSetState::NotFound;
    std::vector<RomFileVerdict> files; ///< every needed file, in the table's order, devices last
};

/// The places named for a set ("ssf2", "qsound_hle") that hold something, in MAME's order: in
/// each ROM folder, the folder of that name, its zip, its 7z.
using FoundSetLookup = std::function<const std::vector<FoundSet>&(std::string_view setName)>;

/// MAME 0.251's -verifyroms of set: each file is looked for in the set's own places, then its
/// parents', and a device's files in the device's places, then the set's own and its parents'.
/// The first place that holds it by CRC (an archive) or by name decides; then a wrong length,
/// then a wrong CRC, make it wrong. Where the place's data was read through, a SHA1 that is not
/// the table's makes a file damaged, which MAME learns only as the game starts.
RomSetVerdict verifyRomSet(const RomSet& set, const FoundSetLookup& lookup);

} // namespace tarvenor
