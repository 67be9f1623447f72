/*
 * Works out where an emulator's snapshots are and what names they go by, and writes paths with the
 * home folder shortened.
 */
#include "core/previews/snapshot_places.h"

#include "core/catalogue/catalogue.h"
#include "core/roms/rom_sets.h"
#include "core/roms/romset_renames.h"
#include "platform/files/mame_rom_path.h"

#include <cstdlib>

namespace tarvenor {

SnapshotPlaces snapshotPlacesFor(const RomPlace& place, const char* home)
{
    SnapshotPlaces places;
    // Without an emulator there are no folders and mame stays false.
    if (place.emulator.empty())
        return places;
    const std::filesystem::path base = place.emulator.parent_path();
    places.mame = place.mame;
    if (!place.mame) {
        places.folders.push_back(base / "snap");
        return places;
    }
    // The value may name several folders; "HOME" comes from the home passed in rather than the
    // environment, and every other name comes from getenv.
    std::string configured = mameIniValue(readMameIni(home).text, "snapshot_directory");
    if (configured.empty())
        configured = "snap"; // MAME's own default
    places.folders = rompathFolders(configured, base, [home](const char* name) {
        return std::string_view(name) == "HOME" ? home : std::getenv(name);
    });
    // "snap/" is the folder snap: its pack is snap.zip, beside it.
    for (std::filesystem::path& folder : places.folders) {
        // "snap/" has an empty filename, so it is cut back to "snap". The relative-path test stops
        // at a root such as "/".
        while (folder.has_relative_path() && !folder.has_filename())
            folder = folder.parent_path();
    }
    return places;
}

// For MAME, the mapped set name comes first, then its parent when findRomSet knows one.
std::vector<std::string> snapshotSetNames(std::string_view token, bool mame)
{
    const std::string_view romset = romsetOf(token);
    if (romset.empty())
        return {};
    if (!mame)
        return {std::string(romset)};
    const std::string_view name = mameSetName(romset);
    std::vector<std::string> names{std::string(name)};
    if (const RomSet* set = findRomSet(name); set != nullptr && !set->parent.empty())
        names.emplace_back(set->parent);
    return names;
}

// home must be absolute, and trailing slashes are ignored. A lone "/" never shortens. The match
// must end at a separator: with home "/home/u", "/home/u/snap" becomes "~/snap" but "/home/user2"
// is left as it is.
std::string shownPath(const std::filesystem::path& path, const char* home)
{
    const std::string text = path.string();
    if (home == nullptr || home[0] != '/')
        return text;
    std::string_view folder(home);
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    if (folder.size() > 1 && text.starts_with(folder)
        && (text.size() == folder.size() || text[folder.size()] == '/'))
        return "~" + text.substr(folder.size());
    return text;
}

} // namespace tarvenor
