#pragma once

#include "platform/roms/rom_listing.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace tarvenor {

/// What the ROM places held when they were last read: their entries' sizes, CRCs and, once read
/// through, SHA1s, each kept with the print of the archive or folder it was read from. Facts of
/// the files, not verdicts, but only of the entries that a set of the table could use (the first
/// of each of the table's names and CRCs): however many entries an archive holds, what is kept of
/// it stays small, and the cache reads back. A cache of another table is not trusted.
class RomListingCache {
public:
    /// A cache as encode() wrote it; an empty one for anything else (damaged, cut short, of
    /// another version), so that nothing of it is trusted.
    static RomListingCache decode(std::string_view bytes);
    std::string encode() const;

    /// What place held, when its print is still print; nullptr when it was not read as it is now.
    const FoundSet* find(const std::filesystem::path& place, std::string_view print) const;
    /// Keeps what set holds of use, and gives what was kept.
    const FoundSet& put(std::string print, const FoundSet& set);

    /// Whether put() changed anything since decode().
    bool changed() const { return !m_put.empty(); }

    /// What this cache put, laid over stored (read since by another process): a place that
    /// stored has read further, as it was, is kept as stored has it.
    void putInto(RomListingCache& stored) const;

private:
    struct Kept {
        std::string print;
        FoundSet set;
    };
    std::map<std::string, Kept, std::less<>> m_places; ///< by path
    std::set<std::string, std::less<>> m_put;          ///< the paths put since decode()
};

/// The cache's file in the user's state folder; empty when there is none.
std::filesystem::path romListingCacheFile(bool create);

/// The cache kept in file (empty: none), or an empty one.
RomListingCache loadRomListingCache(const std::filesystem::path& file);
/// Adds what cache put to what file holds now, whatever other scanners stored since cache was
/// loaded, durably: what one of them read is never undone by another's store.
void storeRomListingCache(const std::filesystem::path& file, const RomListingCache& cache);

} // namespace tarvenor
