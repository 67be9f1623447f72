/*
 * Looks once at the ROM sets. It finds the place, and reads the archives in the player's words
 * only when no earlier print is given or the place's print has changed.
 */
#include "core/rom_scan.h"

#include "core/language_file.h"
#include "core/player_texts.h"

namespace tarvenor {

RomScan scanRomSets(const std::filesystem::path& programDir, const char* pathValue,
                    std::string_view langfilename, const std::optional<std::string>& lastPrint)
{
    RomScan scan;
    scan.place = romPlaceFor(programDir, pathValue);
    // An unchanged print returns with scanned false and no marks.
    if (lastPrint && scan.place.print == *lastPrint)
        return scan;
    scan.scanned = true;
    scan.marks = markGames(scan.place.roms, Wording::read(LanguageFiles(programDir), langfilename));
    return scan;
}

} // namespace tarvenor
