/*
 * Works out which places in the ROM folders hold a set: for each folder, a folder, a zip and a 7z
 * of the set's name, in that order. Each place is taken from the cache while its content print
 * still matches, and opened and listed otherwise. The result for each name is kept in m_sets, so
 * sources() and notReadThrough() only cover names already asked for through places(). Every real
 * open is bracketed by the guard's opening callback: it gets the place and print before, and an
 * empty place after. readThroughInto reads an already listed place's data, and keeps it only if
 * the print is the same before and after.
 */
#include "core/roms/rom_listings.h"

#include <algorithm>

namespace tarvenor {

RomListings::RomListings(std::vector<std::filesystem::path> folders, RomListingCache& cache,
                         ListingGuard guard)
    : m_folders(std::move(folders)), m_cache(cache), m_guard(std::move(guard))
{}

const std::vector<FoundSet>& RomListings::places(std::string_view setName)
{
    // Each name is listed once per RomListings. The returned reference stays valid, because
    // std::map nodes never move when other names are added later.
    auto it = m_sets.find(setName);
    if (it != m_sets.end())
        return it->second;
    std::vector<FoundSet> found;
    const std::string name(setName);
    for (const std::filesystem::path& folder : m_folders) {
        struct Kind {
            std::string file;
            bool folder;
            FoundSet (*list)(const std::filesystem::path&);
        };
        for (const Kind& kind : {Kind{name, true, listFolder}, Kind{name + ".zip", false, listZip},
                                 Kind{name + ".7z", false, listSevenZip}}) {
            const std::filesystem::path place = folder / kind.file;
            // An empty print skips the place entirely, before the cache or the guard is consulted.
            const std::string print = contentPrint(place, kind.folder);
            if (print.empty())
                continue;
            // The cache is looked up before the left-out check, so a left-out place can still give
            // what was cached for it.
            const FoundSet* kept = m_cache.find(place, print);
            if (std::find(m_guard.leftOut.begin(), m_guard.leftOut.end(),
                          LeftOutPlace{place, print})
                != m_guard.leftOut.end()) {
                // Not opened again: what was listed before it ended the scanner is kept.
                m_leftOut.push_back(place);
                // A left-out place with nothing cached is reported present, with no entries and
                // the failure "left out". Markers use that failure to tell that the place was
                // never listed.
                found.push_back(
                    kept != nullptr ? *kept : FoundSet{place, true, !kind.folder, {}, "left out"});
                continue;
            }
            if (kept != nullptr) {
                found.push_back(*kept);
                continue;
            }
            ++m_opened;
            // This is told before the list is taken, so if the process ends inside kind.list, the
            // guard knows the place and its print.
            opening(place, print);
            FoundSet listed = kind.list(place);
            // Through with it: an end from here on, before the next place is named, is not its.
            opening({}, {});
            // Absent places are neither reported nor put in the cache.
            if (!listed.present)
                continue;
            // What a set could use of it: an archive of a million entries keeps a few.
            found.push_back(m_cache.put(print, listed));
        }
    }
    // The result is stored even when it is empty, so a name found nowhere is not scanned again.
    return m_sets.emplace(name, std::move(found)).first->second;
}

std::vector<std::filesystem::path> RomListings::sources() const
{
    std::vector<std::filesystem::path> sources;
    for (const auto& [name, places] : m_sets) {
        for (const FoundSet& place : places)
            sources.push_back(place.where);
    }
    return sources;
}

std::vector<FoundSet> RomListings::notReadThrough() const
{
    std::vector<FoundSet> pending;
    for (const auto& [name, places] : m_sets) {
        for (const FoundSet& place : places) {
            if (!readThroughDone(place) && !leftOut(place.where))
                pending.push_back(place);
        }
    }
    return pending;
}

bool RomListings::leftOut(const std::filesystem::path& where) const
{
    return std::find(m_leftOut.begin(), m_leftOut.end(), where) != m_leftOut.end();
}

void RomListings::opening(const std::filesystem::path& where, const std::string& print) const
{
    if (m_guard.opening)
        m_guard.opening(where, print);
}

bool readThroughInto(RomListingCache& cache, const FoundSet& place, std::string before)
{
    if (before.empty())
        before = contentPrint(place.where, !place.archive);
    // Only a place still cached under this print is read. One that changed or vanished since it
    // was listed returns false without being read.
    if (before.empty() || cache.find(place.where, before) == nullptr)
        return false;
    FoundSet read = place;
    readThrough(read);
    // A copy that changed while it was read is read again at its next look, not kept.
    if (contentPrint(place.where, !place.archive) != before)
        return false;
    // The entry is kept under the print taken before the read, which the check above has just
    // shown is unchanged.
    cache.put(before, read);
    return true;
}

} // namespace tarvenor
