#include "core/roms/rom_listing_cache.h"

#include "core/roms/field_codec.h"
#include "platform/files/state_folder.h"

namespace tarvenor {
namespace {

// 2: a folder's file names are kept as the folder holds them (1 lowered them).
constexpr std::string_view kHeader = "TARVENOR ROM LISTINGS 2\n";

// Bounds on what a damaged cache may ask for: far beyond the ROM folders of every catalogue set.
constexpr std::uint64_t kMostPlaces = 20000;
constexpr std::uint64_t kMostEntries = 10000;

} // namespace

RomListingCache RomListingCache::decode(std::string_view bytes)
{
    if (!bytes.starts_with(kHeader))
        return {};
    FieldReader in(bytes.substr(kHeader.size()));
    RomListingCache cache;
    const auto places = in.number(kMostPlaces);
    if (!places)
        return {};
    for (std::uint64_t i = 0; i < *places; ++i) {
        const auto where = in.field();
        const auto print = in.field();
        const auto archive = in.number(1);
        const auto failure = in.field();
        const auto entries = in.number(kMostEntries);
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

void RomListingCache::put(std::string print, const FoundSet& set)
{
    if (m_places.size() >= kMostPlaces && !m_places.contains(set.where.native()))
        m_places.clear(); // a cache of places long gone is started afresh
    m_places[set.where.native()] = Kept{std::move(print), set};
    m_changed = true;
}

std::filesystem::path romListingCacheFile(bool create)
{
    std::string reason;
    const std::filesystem::path folder =
        create ? ensureUserStateFolder({}, &reason) : userStateFolder();
    return folder.empty() ? folder : folder / "rom-listings";
}

} // namespace tarvenor
