/*
 * Finds the emulator that Run would start by looking for cps2mame.exe in the program search
 * folders, and decides whether that file, once links are followed, is the MAME adapter.
 * romPlaceFor then works out the ROM folders that emulator reads: MAME's ROM path from mame.ini
 * for the adapter, or the roms folder beside any other emulator. It also builds a print by joining
 * the emulator path, the stat details of each file and folder that decides the result, and the
 * mame.ini used. When any of those details changes, the print changes.
 */
#include "core/roms/rom_places.h"

#include "platform/files/mame_rom_path.h"
#include "platform/processes/program_search.h"

#include <cstdlib>
#include <sys/stat.h>

namespace tarvenor {
namespace {

// Stat details that change when the path is replaced, retyped, resized or touched. They are
// device, inode, mode, size and mtime down to nanoseconds. follow picks stat, which describes the
// target, or lstat, which describes a link itself. A failed stat, such as for a missing path,
// gives "-", so an absent path still adds a token to the print that stays the same.
std::string printOf(const std::filesystem::path& path, bool follow)
{
    struct stat st {};
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return "-";
    return std::to_string(st.st_dev) + "/" + std::to_string(st.st_ino) + "/"
           + std::to_string(st.st_mode) + "/" + std::to_string(st.st_size) + "/"
           + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

} // namespace

bool isMameAdapter(const std::filesystem::path& emulator)
{
    std::error_code ec;
    // canonical resolves every link and fails on a missing file, which gives false. A cps2mame.exe
    // that links to a file named kMameAdapterName gives true.
    const std::filesystem::path target = std::filesystem::canonical(emulator, ec);
    return !ec && target.filename() == kMameAdapterName;
}

std::vector<std::filesystem::path> emulatorSearchFolders(const std::filesystem::path& programDir,
                                                         const char* pathValue)
{
    return programSearchPlaces(programDir, pathValue);
}

RomPlace emulatorFor(const std::filesystem::path& programDir, const char* pathValue)
{
    RomPlace place;
    place.emulator =
        findProgram("cps2mame.exe", emulatorSearchFolders(programDir, pathValue)).found;
    // With no emulator found, mame stays false and canonical is never called on an empty path.
    place.mame = !place.emulator.empty() && isMameAdapter(place.emulator);
    return place;
}

RomPlace romPlaceFor(const std::filesystem::path& programDir, const char* pathValue,
                     const char* home)
{
    RomPlace place = emulatorFor(programDir, pathValue);
    // The print begins with the emulator path even when none was found, so coming and going both
    // change it.
    place.print = place.emulator.string();
    if (place.emulator.empty())
        return place;
    const std::filesystem::path base = place.emulator.parent_path();
    // Both lstat and stat are used: pointing a link elsewhere changes the first, and replacing the
    // file it points to changes the second.
    place.print += "|" + printOf(place.emulator, false) + "|" + printOf(place.emulator, true);
    if (place.mame) {
        // The folders MAME is given on a Run, found as the adapter finds them.
        const MameIni ini = readMameIni(home);
        place.mameIni = ini.file;
        place.print += "|" + ini.file.string() + "|" + printOf(ini.file, true);
        place.folders = rompathFolders(
            rompathWithLocalRoms(rompathInIni(ini.text)), base, [home](const char* name) {
                return std::string_view(name) == "HOME" ? home : std::getenv(name);
            });
    } else {
        place.folders.push_back(base / "roms");
    }
    for (const std::filesystem::path& folder : place.folders)
        place.print += "|" + printOf(folder, true);
    return place;
}

} // namespace tarvenor
