#pragma once

#include "core/rom_sets.h"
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
};

struct RomFileVerdict {
    const RomFile* file = nullptr;
    /// The set MAME names beside a missing file: "" for the set's own, the set that shares it
    /// (the parent), or the device set.
    std::string_view sharedWith;
    RomFileState state = RomFileState::NotFound;
    std::uint64_t foundSize = 0; ///< what was found, for the wrong ones
    std::uint32_t foundCrc = 0;
};

/// A set as MAME's -verifyroms sums it up.
enum class RomSetState : std::uint8_t {
    Good,          ///< "is good"
    BestAvailable, ///< "is best available": good, with known bad dumps
    Bad,           ///< "is bad": files missing or wrong
    NotFound,      ///< "not found": nothing of its own is there
};

struct RomSetVerdict {
    RomSetState state = RomSetState::NotFound;
    std::vector<RomFileVerdict> files; ///< every needed file, in the table's order, devices last
};

/// What holds the place named for a set ("ssf2", "qsound_hle"): an empty FoundSet when nothing.
using FoundSetLookup = std::function<const FoundSet&(std::string_view setName)>;

/// MAME 0.251's -verifyroms of set: each file is looked for in the set's own place, then its
/// parents', and a device's files in the device's place, then the set's own and its parents'.
/// The first place that holds it by CRC (an archive) or by name decides; then a wrong length,
/// then a wrong CRC, make it wrong.
RomSetVerdict verifyRomSet(const RomSet& set, const FoundSetLookup& lookup);

} // namespace tarvenor
