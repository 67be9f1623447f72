#include "core/roms/rom_listing_cache.h"

#include "core/roms/field_codec.h"
#include "core/roms/rom_sets.h"
#include "platform/files/cache_file.h"
#include "platform/files/state_folder.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tarvenor {
namespace {

// 3: only the entries a set could use are kept, under the print of the table that says which
// (2 kept every entry, 1 lowered a folder's file names).
constexpr std::string_view kHeader = "TARVENOR ROM LISTINGS 3\n";

// A bound on what a damaged cache may ask for: far beyond the ROM folders of every catalogue set.
constexpr std::uint64_t kMostPlaces = 20000;

// Far beyond the listings of every catalogue set in a few ROM folders.
constexpr std::size_t kLargestCache = 64u << 20;

/// Every name and CRC of the table's files, sorted, and a print of them.
struct Usable {
    std::vector<std::string_view> names;
    std::vector<std::uint32_t> crcs;
    std::string print;
};

const Usable& usable()
{
    static const Usable table = [] {
        Usable made;
        std::uint64_t hash = 14695981039346656037u; // FNV-1a over names and CRCs
        auto mix = [&](std::string_view bytes) {
            for (const char c : bytes) {
                hash ^= static_cast<unsigned char>(c);
                hash *= 1099511628211u;
            }
        };
        for (const RomSet& set : kRomSets) {
            for (const RomFile& file : set.files) {
                made.names.push_back(file.name);
                made.crcs.push_back(file.crc);
                mix(file.name);
                mix(std::to_string(file.crc) + "\n");
            }
        }
        std::sort(made.names.begin(), made.names.end());
        made.names.erase(std::unique(made.names.begin(), made.names.end()), made.names.end());
        std::sort(made.crcs.begin(), made.crcs.end());
        made.crcs.erase(std::unique(made.crcs.begin(), made.crcs.end()), made.crcs.end());
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
        made.print = text;
        return made;
    }();
    return table;
}

/// The most entries a place keeps: one for each of the table's names and CRCs.
std::uint64_t mostEntries()
{
    return usable().names.size() + usable().crcs.size();
}

/// Of entries, in their order, those a set could use: where the table looks an entry up by its
/// name or (in an archive) by its CRC, the first of that name or CRC is the one found.
std::vector<FoundEntry> usableEntries(const std::vector<FoundEntry>& entries)
{
    const Usable& table = usable();
    std::vector<bool> nameTaken(table.names.size());
    std::vector<bool> crcTaken(table.crcs.size());
    std::vector<FoundEntry> kept;
    for (const FoundEntry& entry : entries) {
        bool use = false;
        const auto name = std::lower_bound(table.names.begin(), table.names.end(), entry.name);
        if (name != table.names.end() && *name == entry.name) {
            const auto at = static_cast<std::size_t>(name - table.names.begin());
            use = !nameTaken[at];
            nameTaken[at] = true;
        }
        const auto crc = std::lower_bound(table.crcs.begin(), table.crcs.end(), entry.crc);
        if (crc != table.crcs.end() && *crc == entry.crc) {
            const auto at = static_cast<std::size_t>(crc - table.crcs.begin());
            use = use || !crcTaken[at];
            crcTaken[at] = true;
        }
        if (use)
            kept.push_back(entry);
    }
    return kept;
}

/// How many of set's entries have been read through.
std::size_t readCount(const FoundSet& set)
{
    return static_cast<std::size_t>(
        std::count_if(set.entries.begin(), set.entries.end(),
                      [](const FoundEntry& e) { return !e.sha1.empty(); }));
}

} // namespace

RomListingCache RomListingCache::decode(std::string_view bytes)
{
    if (!bytes.starts_with(kHeader))
        return {};
    FieldReader in(bytes.substr(kHeader.size()));
    RomListingCache cache;
    const auto table = in.field();
    const auto places = in.number(kMostPlaces);
    if (!table || *table != usable().print || !places)
        return {};
    for (std::uint64_t i = 0; i < *places; ++i) {
        const auto where = in.field();
        const auto print = in.field();
        const auto archive = in.number(1);
        const auto failure = in.field();
        const auto entries = in.number(mostEntries());
        if (!where || !print || !archive || !failure || !entries)
            return {};
        Kept kept;
        kept.print = std::string(*print);
        kept.set.where = std::string(*where);
        kept.set.present = true;
        kept.set.archive = *archive == 1;
        kept.set.failure = std::string(*failure);
        for (std::uint64_t e = 0; e < *entries; ++e) {
            const auto name = in.field();
            const auto size = in.number(UINT64_MAX);
            const auto crc = in.number(UINT32_MAX);
            const auto sha1 = in.field();
            if (!name || !size || !crc || !sha1)
                return {};
            kept.set.entries.push_back(
                {std::string(*name), *size, static_cast<std::uint32_t>(*crc), std::string(*sha1)});
        }
        cache.m_places[kept.set.where.native()] = std::move(kept);
    }
    if (!in.done())
        return {};
    return cache;
}

std::string RomListingCache::encode() const
{
    std::string out(kHeader);
    putField(out, usable().print);
    putNumber(out, m_places.size());
    for (const auto& [path, kept] : m_places) {
        putField(out, path);
        putField(out, kept.print);
        putNumber(out, kept.set.archive ? 1 : 0);
        putField(out, kept.set.failure);
        putNumber(out, kept.set.entries.size());
        for (const FoundEntry& entry : kept.set.entries) {
            putField(out, entry.name);
            putNumber(out, entry.size);
            putNumber(out, entry.crc);
            putField(out, entry.sha1);
        }
    }
    return out;
}

const FoundSet* RomListingCache::find(const std::filesystem::path& place,
                                      std::string_view print) const
{
    const auto found = m_places.find(place.native());
    return found == m_places.end() || found->second.print != print || print.empty()
               ? nullptr
               : &found->second.set;
}

const FoundSet& RomListingCache::put(std::string print, const FoundSet& set)
{
    if (m_places.size() >= kMostPlaces && !m_places.contains(set.where.native()))
        m_places.clear(); // a cache of places long gone is started afresh
    Kept kept{std::move(print), {set.where, set.present, set.archive, {}, set.failure}};
    kept.set.entries = usableEntries(set.entries);
    m_put.insert(set.where.native());
    return (m_places[set.where.native()] = std::move(kept)).set;
}

void RomListingCache::putInto(RomListingCache& stored) const
{
    for (const std::string& path : m_put) {
        const Kept& ours = m_places.at(path);
        const auto theirs = stored.m_places.find(path);
        if (theirs != stored.m_places.end()) {
            // Read further as it was, or read since as it is now (this one is of a copy gone).
            const bool further = theirs->second.print == ours.print
                                 && readCount(theirs->second.set) > readCount(ours.set);
            if (further
                || (theirs->second.print != ours.print
                    && contentPrint(ours.set.where, !ours.set.archive) != ours.print))
                continue;
        }
        stored.put(ours.print, ours.set);
    }
}

std::filesystem::path romListingCacheFile(bool create)
{
    std::string reason;
    const std::filesystem::path folder =
        create ? ensureUserStateFolder({}, &reason) : userStateFolder();
    return folder.empty() ? folder : folder / "rom-listings";
}

RomListingCache loadRomListingCache(const std::filesystem::path& file)
{
    if (file.empty())
        return {};
    const std::optional<std::string> bytes = readCacheFile(file, kLargestCache);
    return bytes ? RomListingCache::decode(*bytes) : RomListingCache();
}

void storeRomListingCache(const std::filesystem::path& file, const RomListingCache& cache)
{
    if (file.empty() || !cache.changed())
        return;
    // Scanners overlap: a new look starts while a stopped deep check has not yet ended. Each
    // adds what it put to what the file holds under the lock, so that none undoes another's.
    const CacheLock lock(file);
    if (!lock.granted())
        return;
    RomListingCache stored = loadRomListingCache(file);
    cache.putInto(stored);
    storeCacheFile(file, stored.encode());
}

} // namespace tarvenor
