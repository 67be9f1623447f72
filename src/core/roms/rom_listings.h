#pragma once

#include "core/roms/rom_listing_cache.h"
#include "platform/roms/rom_listing.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenor {

/// The places in a list of ROM folders that hold a set, read once each, and from the cache where
/// it still holds what the place holds now.
class RomListings {
public:
    RomListings(std::vector<std::filesystem::path> folders, RomListingCache& cache);

    /// The places named for setName, in MAME's order: in each folder, the folder of that name,
    /// its zip, its 7z.
    const std::vector<FoundSet>& places(std::string_view setName);

    /// Every place found so far, to watch for changes.
    std::vector<std::filesystem::path> sources() const;
    /// The places found so far whose data has not been read through.
    std::vector<FoundSet> notReadThrough() const;

    /// How many archives and folders were opened, not taken from the cache.
    std::size_t opened() const { return m_opened; }

private:
    std::vector<std::filesystem::path> m_folders;
    RomListingCache& m_cache;
    std::map<std::string, std::vector<FoundSet>, std::less<>> m_sets;
    std::size_t m_opened = 0;
};

/// Reads the data of place through and keeps what it found in cache; false when the place is
/// not as it was listed (it changed, or went), and nothing is kept.
bool readThroughInto(RomListingCache& cache, const FoundSet& place);

} // namespace tarvenor
