#include "core/roms/rom_scan.h"

#include "core/texts/language_file.h"
#include "core/texts/player_texts.h"
#include "platform/files/cache_file.h"

namespace tarvenor {
namespace {

// Far beyond the listings of every catalogue set in a few ROM folders.
constexpr std::size_t kLargestCache = 64u << 20;

RomListingCache loadCache(const std::filesystem::path& file)
{
    if (file.empty())
        return {};
    const std::optional<std::string> bytes = readCacheFile(file, kLargestCache);
    return bytes ? RomListingCache::decode(*bytes) : RomListingCache();
}

void storeCache(const std::filesystem::path& file, const RomListingCache& cache)
{
    if (!file.empty() && cache.changed())
        storeCacheFile(file, cache.encode());
}

Wording wordingOf(const RomScanRequest& request)
{
    return Wording::read(LanguageFiles(request.programDir, request.installedDir),
                         request.langfilename);
}

RomScan look(const RomPlace& place, RomListingCache& cache, const Wording& say)
{
    RomScan scan;
    scan.place = place;
    scan.scanned = true;
    RomListings listings(place.folders, cache);
    scan.marks = markGames(place, listings, say);
    scan.notReadThrough = place.mame ? listings.notReadThrough().size() : 0;
    scan.opened = listings.opened();
    return scan;
}

} // namespace

RomScan scanRomSets(const RomScanRequest& request, const std::optional<std::string>& lastPrint)
{
    const RomPlace place = romPlaceFor(request.programDir, request.pathValue, request.home);
    if (lastPrint && place.print == *lastPrint) {
        RomScan unchanged;
        unchanged.place = place;
        return unchanged;
    }
    RomListingCache cache = loadCache(request.cacheFile);
    RomScan scan = look(place, cache, wordingOf(request));
    storeCache(request.cacheFile, cache);
    return scan;
}

void deepCheckRomSets(const RomScanRequest& request,
                      const std::function<void(const RomScan&)>& afterEach)
{
    const RomPlace place = romPlaceFor(request.programDir, request.pathValue, request.home);
    if (!place.mame)
        return; // another emulator's files are not known, so there is nothing to compare
    RomListingCache cache = loadCache(request.cacheFile);
    RomListings listings(place.folders, cache);
    markGames(place, listings); // looks up every place the marks need, as a scan does
    const std::vector<FoundSet> pending = listings.notReadThrough();
    storeCache(request.cacheFile, cache);
    // The marks after each place speak the same language: its texts are read once.
    const Wording say = wordingOf(request);
    for (const FoundSet& found : pending) {
        // Each place is kept as soon as it is read: a check stopped now loses only the place
        // it was reading.
        if (!readThroughInto(cache, found))
            continue;
        storeCache(request.cacheFile, cache);
        afterEach(look(place, cache, say));
    }
}

} // namespace tarvenor
