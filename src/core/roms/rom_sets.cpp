/*
 * Looks a set up by exact name with a linear scan of kRomSets.
 */
#include "core/roms/rom_sets.h"

namespace tarvenor {

const RomSet* findRomSet(std::string_view name)
{
    for (const RomSet& set : kRomSets) {
        if (set.name == name)
            return &set;
    }
    return nullptr;
}

} // namespace tarvenor
