/*
 * Judges one ROM set the way MAME's verifier would, from the places a lookup reports. verifyRomSet
 * collects the set's own places and then each ancestor's. It judges each of the set's files
 * against them, then each device set's files against the device's places placed ahead of those.
 * Finally it sums the file states into one set state by a fixed priority. The verdict keeps
 * pointers into the set table and into the vectors the lookup returns, so those must outlive it.
 */
#include "core/roms/rom_verdict.h"

#include <algorithm>

namespace tarvenor {
namespace {

/// The entry MAME would open for file in one place, or nullptr.
const FoundEntry* entryFor(const FoundSet& place, const RomFile& file)
{
    if (!place.present)
        return nullptr;
    // In an archive a CRC match comes first, whatever the entry's name, so a file stored under
    // another name is still found. A folder, or an archive with no CRC match, falls back to the
    // name.
    if (place.archive) {
        const auto byCrc = std::find_if(place.entries.begin(), place.entries.end(),
                                        [&](const FoundEntry& e) { return e.crc == file.crc; });
        if (byCrc != place.entries.end())
            return &*byCrc;
    }
    const auto byName = std::find_if(place.entries.begin(), place.entries.end(),
                                     [&](const FoundEntry& e) { return e.name == file.name; });
    return byName == place.entries.end() ? nullptr : &*byName;
}

// The first place holding the file decides, and later places are never looked at. For example, if
// the set's own zip holds the file with a wrong CRC and the parent's zip holds a good copy, the
// result is WrongChecksum.
RomFileVerdict judge(const RomFile& file, std::string_view sharedWith,
                     const std::vector<const FoundSet*>& places)
{
    RomFileVerdict verdict{&file, sharedWith, RomFileState::NotFound};
    if (file.dump == RomDump::None) {
        verdict.state = RomFileState::NoDump;
        return verdict;
    }
    for (const FoundSet* place : places) {
        const FoundEntry* entry = entryFor(*place, file);
        if (entry == nullptr)
            continue;
        verdict.foundSize = entry->size;
        verdict.foundCrc = entry->crc;
        verdict.foundIn = place;
        // Checks run in order: size, then CRC, then SHA1. SHA1 is compared only when both the
        // entry and the table have one, so an entry with no SHA1 can still be Good.
        if (entry->size != file.size)
            verdict.state = RomFileState::WrongLength;
        else if (entry->crc != file.crc)
            verdict.state = RomFileState::WrongChecksum;
        else if (!entry->sha1.empty() && !file.sha1.empty() && entry->sha1 != file.sha1)
            verdict.state = RomFileState::Damaged;
        else
            verdict.state = file.dump == RomDump::Bad ? RomFileState::BadDump : RomFileState::Good;
        return verdict;
    }
    return verdict;
}

} // namespace

RomSetVerdict verifyRomSet(const RomSet& set, const FoundSetLookup& lookup)
{
    const auto add = [&](std::vector<const FoundSet*>& places, std::string_view name) {
        for (const FoundSet& place : lookup(name))
            places.push_back(&place);
    };
    // The set's own places, then its parents' (a clone of a clone has two).
    std::vector<const FoundSet*> places;
    add(places, set.name);
    // Each ancestor's places follow its child's. The count stops the walk after a few generations
    // even if parent names were to form a loop.
    int generations = 0;
    for (const RomSet* ancestor = findRomSet(set.parent); ancestor != nullptr;
         ancestor = findRomSet(ancestor->parent)) {
        add(places, ancestor->name);
        if (++generations > 8)
            break; // the table has no such chain; a bound all the same
    }
    RomSetVerdict verdict;
    bool anyOwnFound = false;
    for (const RomFile& file : set.files) {
        // A file with a merge name is reported as shared with the parent. It still counts toward
        // the verdict, but not toward whether the set is there.
        const std::string_view sharedWith = file.merge.empty() ? std::string_view() : set.parent;
        verdict.files.push_back(judge(file, sharedWith, places));
        // Only the set's own files, not merged or device ones, count as found. A NoDump is never
        // counted. A file found in a parent's place still counts here.
        anyOwnFound = anyOwnFound
                      || (file.merge.empty() && verdict.files.back().state != RomFileState::NotFound
                          && verdict.files.back().state != RomFileState::NoDump);
    }
    // A device name missing from the table adds no files.
    for (const std::string_view device : set.devices) {
        const RomSet* deviceSet = findRomSet(device);
        if (deviceSet == nullptr)
            continue;
        std::vector<const FoundSet*> devicePlaces;
        add(devicePlaces, device);
        // A device's own places are searched first, then the set's and its ancestors' in their
        // order.
        devicePlaces.insert(devicePlaces.end(), places.begin(), places.end());
        for (const RomFile& file : deviceSet->files)
            verdict.files.push_back(judge(file, device, devicePlaces));
    }
    // Priority from worst: nothing of its own found, then any missing or wrong file (a missing
    // device ROM included), then Damaged, then BadDump or NoDump. For example, one Damaged file
    // plus one NoDump file gives Damaged.
    const auto count = [&](RomFileState state) {
        return std::count_if(verdict.files.begin(), verdict.files.end(),
                             [state](const RomFileVerdict& v) { return v.state == state; });
    };
    // As MAME: what is shared with the parent or a device says nothing of whether the set is
    // there; an archive of its own that holds none of its files does not either.
    if (!anyOwnFound)
        verdict.state = RomSetState::NotFound;
    else if (count(RomFileState::NotFound) + count(RomFileState::WrongLength)
                 + count(RomFileState::WrongChecksum)
             > 0)
        verdict.state = RomSetState::Bad;
    else if (count(RomFileState::Damaged) > 0)
        verdict.state = RomSetState::Damaged;
    else if (count(RomFileState::BadDump) + count(RomFileState::NoDump) > 0)
        verdict.state = RomSetState::BestAvailable;
    else
        verdict.state = RomSetState::Good;
    return verdict;
}

} // namespace tarvenor
