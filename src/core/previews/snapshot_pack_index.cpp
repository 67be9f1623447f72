/*
 * Keeps the picture names found in each snapshot pack, keyed by the pack's path, together with the
 * contentPrint it was read under. picturesIn() loads the cache file on its first call, then reads
 * a pack's listing only when the print differs. store() writes the whole index back when something
 * changed. encode() and decode() share one layout: header, pack count, then per pack its path,
 * print, picture count and names.
 */
#include "core/previews/snapshot_pack_index.h"

#include "core/roms/field_codec.h"
#include "platform/files/cache_file.h"
#include "platform/files/state_folder.h"
#include "platform/pictures/picture_pack.h"
#include "platform/roms/rom_listing.h"
#include "platform/text/ascii.h"

#include <utility>

namespace tarvenor {
namespace {

// decode() returns an empty index for any bytes not starting with this header.
constexpr std::string_view kHeader = "TARVENOR SNAPSHOT PACKS 1\n";

// Bounds on what a damaged index may ask for, far beyond any pack a player keeps.
constexpr std::uint64_t kMostPacks = 1000;
// Picture count per pack that decode() accepts; kLargestIndex caps how many bytes of the cache
// file are read.
constexpr std::uint64_t kMostPictures = 2'000'000;
constexpr std::size_t kLargestIndex = 256u << 20;

} // namespace

// Takes the text after the last dot: "shot.PNG" is a picture, while "png" with no dot and
// "a.png.txt" are not.
bool isPictureName(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view extension = name.substr(dot + 1);
    for (const std::string_view known : {"png", "jpg", "jpeg", "gif"}) {
        if (equalIgnoringAsciiCase(extension, known))
            return true;
    }
    return false;
}

SnapshotPackIndex::SnapshotPackIndex(std::filesystem::path cacheFile)
    : m_cacheFile(std::move(cacheFile))
{}

const std::vector<std::string>& SnapshotPackIndex::picturesIn(const std::filesystem::path& pack)
{
    // exchange marks the index loaded on the first call, so the file is read at most once, even
    // when reading fails.
    if (!std::exchange(m_loaded, true) && !m_cacheFile.empty()) {
        if (const std::optional<std::string> bytes = readCacheFile(m_cacheFile, kLargestIndex))
            m_packs = decode(*bytes);
    }
    // An empty print stands for a pack that is not there or cannot be read.
    const std::string print = contentPrint(pack, false);
    auto found = m_packs.find(pack.native());
    if (found != m_packs.end() && found->second.first == print)
        return found->second.second;
    if (print.empty()) {
        // Nothing to keep for a pack that is not there: it is looked for again next time.
        if (found != m_packs.end()) {
            m_packs.erase(found);
            m_changed = true;
        }
        static const std::vector<std::string> kNone;
        return kNone;
    }
    std::vector<std::string> pictures;
    for (std::string& name : listPack(pack).names) {
        if (isPictureName(name))
            pictures.push_back(std::move(name));
    }
    m_changed = true;
    // A new pack that would go past kMostPacks entries empties the index first, keeping it within
    // the count decode() reads.
    if (m_packs.size() >= kMostPacks && found == m_packs.end())
        m_packs.clear(); // an index of packs long gone is started afresh
    auto& kept = m_packs[pack.native()];
    // The returned reference points into the map and stays valid until a later call erases or
    // clears that entry.
    kept = {print, std::move(pictures)};
    return kept.second;
}

// m_changed stays set when writing fails, so the next store() tries again.
void SnapshotPackIndex::store()
{
    if (!m_changed || m_cacheFile.empty())
        return;
    if (storeCacheFile(m_cacheFile, encode()))
        m_changed = false;
}

// Any field missing, or bytes left after the last pack, gives an empty map rather than part of the
// index.
std::map<std::string, std::pair<std::string, std::vector<std::string>>, std::less<>>
SnapshotPackIndex::decode(std::string_view bytes)
{
    if (!bytes.starts_with(kHeader))
        return {};
    FieldReader in(bytes.substr(kHeader.size()));
    std::map<std::string, std::pair<std::string, std::vector<std::string>>, std::less<>> packs;
    const auto count = in.number(kMostPacks);
    if (!count)
        return {};
    for (std::uint64_t i = 0; i < *count; ++i) {
        const auto where = in.field();
        const auto print = in.field();
        const auto pictures = in.number(kMostPictures);
        if (!where || !print || !pictures)
            return {};
        auto& kept = packs[std::string(*where)];
        kept.first = std::string(*print);
        for (std::uint64_t p = 0; p < *pictures; ++p) {
            const auto name = in.field();
            if (!name)
                return {};
            kept.second.emplace_back(*name);
        }
    }
    if (!in.done())
        return {};
    return packs;
}

// Writes fields in the order decode() reads them.
std::string SnapshotPackIndex::encode() const
{
    std::string out(kHeader);
    putNumber(out, m_packs.size());
    for (const auto& [where, kept] : m_packs) {
        putField(out, where);
        putField(out, kept.first);
        putNumber(out, kept.second.size());
        for (const std::string& name : kept.second)
            putField(out, name);
    }
    return out;
}

// With create, the folder is made if needed and the reason for a failure is dropped. An empty
// result leaves the index without a file.
std::filesystem::path snapshotPackIndexFile(bool create)
{
    std::string reason;
    const std::filesystem::path folder =
        create ? ensureUserStateFolder({}, &reason) : userStateFolder();
    return folder.empty() ? folder : folder / "snapshot-packs";
}

} // namespace tarvenor
