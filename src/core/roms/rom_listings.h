#pragma once

#include "core/roms/rom_listing_cache.h"
#include "platform/roms/rom_listing.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenor {

/// A place that ended the scanner twice while it was opened or read through, with the print its
/// contents had then (see contentPrint): it is left out while it still has that print.
struct LeftOutPlace {
    std::filesystem::path where;
    std::string print;
    bool operator==(const LeftOutPlace&) const = default;
};

/// What the listings are told beside the folders: the places to leave out, and whom to tell
/// before a place is opened (where the scanner is, should it end there) and, with an empty place,
/// once it is through with it.
struct ListingGuard {
    std::vector<LeftOutPlace> leftOut;
    std::function<void(const std::filesystem::path& where, const std::string& print)> opening;
};

/// The places in a list of ROM folders that hold a set, read once each, and from the cache where
/// it still holds what the place holds now.
class RomListings {
public:
    RomListings(std::vector<std::filesystem::path> folders, RomListingCache& cache,
                ListingGuard guard = {});

    /// The places named for setName, in MAME's order: in each folder, the folder of that name,
    /// its zip, its 7z.
    const std::vector<FoundSet>& places(std::string_view setName);

    /// Every place found so far, to watch for changes.
    std::vector<std::filesystem::path> sources() const;
    /// The places found so far whose data has not been read through, but for those left out.
    std::vector<FoundSet> notReadThrough() const;

    /// Whether the place was left out. One that was never listed is there, present, with no
    /// entries and a failure.
    bool leftOut(const std::filesystem::path& where) const;
    /// The guard's opening, told before a place is read through, and with an empty place after.
    void opening(const std::filesystem::path& where, const std::string& print) const;

    /// How many archives and folders were opened, not taken from the cache.
    std::size_t opened() const { return m_opened; }

private:
    std::vector<std::filesystem::path> m_folders;
    RomListingCache& m_cache;
    std::map<std::string, std::vector<FoundSet>, std::less<>> m_sets;
    std::size_t m_opened = 0;
    ListingGuard m_guard;
    std::vector<std::filesystem::path> m_leftOut; ///< the places found that were left out
};

/// Reads the data of place through and keeps what it found in cache; false when the place is
/// not as it was listed (it changed, or went), and nothing is kept. before: the place's content
/// print just taken, if the caller has it; taken here when empty.
bool readThroughInto(RomListingCache& cache, const FoundSet& place, std::string before = {});

} // namespace tarvenor
