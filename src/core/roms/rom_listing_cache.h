#pragma once

#include "platform/roms/rom_listing.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace tarvenor {

/// What the ROM places held when they were last read: their entries' sizes, CRCs and, once read
/// through, SHA1s, each kept with the print of the archive or folder it was read from. Facts of
/// the files, not verdicts: a newer table judges them again without reading anything.
class RomListingCache {
public:
    /// A cache as encode() wrote it; an empty one for anything else (damaged, cut short, of
    /// another version), so that nothing of it is trusted.
    static RomListingCache decode(std::string_view bytes);
    std::string encode() const;

    /// What place held, when its print is still print; nullptr when it was not read as it is now.
    const FoundSet* find(const std::filesystem::path& place, std::string_view print) const;
    void put(std::string print, const FoundSet& set);

    /// Whether put() changed anything since decode().
    bool changed() const { return m_changed; }

private:
    struct Kept {
        std::string print;
        FoundSet set;
    };
    std::map<std::string, Kept, std::less<>> m_places; ///< by path
    bool m_changed = false;
};

/// The cache's file in the user's state folder; empty when there is none.
std::filesystem::path romListingCacheFile(bool create);

} // namespace tarvenor
