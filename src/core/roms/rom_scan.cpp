#include "core/roms/rom_scan.h"

#include "core/texts/language_file.h"
#include "core/texts/player_texts.h"

namespace tarvenor {
namespace {

Wording wordingOf(const RomScanRequest& request)
{
    return Wording::read(LanguageFiles(request.programDir, request.installedDir),
                         request.langfilename);
}

RomScan look(const RomScanRequest& request, const RomPlace& place, RomListingCache& cache,
             const Wording& say)
{
    RomScan scan;
    scan.place = place;
    scan.scanned = true;
    RomListings listings(place.folders, cache, request.guard);
    scan.marks = markGames(place, listings, say);
    scan.notReadThrough = place.mame ? listings.notReadThrough().size() : 0;
    scan.opened = listings.opened();
    return scan;
}

} // namespace

RomScan scanRomSets(const RomScanRequest& request, const std::optional<std::string>& lastPrint)
{
    const RomPlace place = romPlaceFor(request.programDir, request.pathValue, request.home);
    if (request.placeFound)
        request.placeFound(place);
    if (lastPrint && place.print == *lastPrint) {
        RomScan unchanged;
        unchanged.place = place;
        return unchanged;
    }
    RomListingCache cache = loadRomListingCache(request.cacheFile);
    RomScan scan = look(request, place, cache, wordingOf(request));
    storeRomListingCache(request.cacheFile, cache);
    return scan;
}

void deepCheckRomSets(const RomScanRequest& request,
                      const std::function<void(const RomScan&)>& afterEach)
{
    const RomPlace place = romPlaceFor(request.programDir, request.pathValue, request.home);
    if (request.placeFound)
        request.placeFound(place);
    if (!place.mame)
        return; // another emulator's files are not known, so there is nothing to compare
    RomListingCache cache = loadRomListingCache(request.cacheFile);
    RomListings listings(place.folders, cache, request.guard);
    markGames(place, listings); // looks up every place the marks need, as a scan does
    const std::vector<FoundSet> pending = listings.notReadThrough();
    storeRomListingCache(request.cacheFile, cache);
    // The marks after each place speak the same language: its texts are read once.
    const Wording say = wordingOf(request);
    for (const FoundSet& found : pending) {
        // Each place is kept as soon as it is read: a check stopped now loses only the place
        // it was reading.
        // It counts against the place until what was read of it is kept and told.
        const std::string print = contentPrint(found.where, !found.archive);
        listings.opening(found.where, print);
        if (!readThroughInto(cache, found, print)) {
            listings.opening({}, {});
            continue;
        }
        storeRomListingCache(request.cacheFile, cache);
        afterEach(look(request, place, cache, say));
    }
}

} // namespace tarvenor
