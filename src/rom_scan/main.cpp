// tarvenor-rom-scan PROGRAM_DIR LANGUAGE_FILE [LAST_PRINT]
// tarvenor-rom-scan --deep PROGRAM_DIR LANGUAGE_FILE
// Looks at the ROM sets for the launcher in PROGRAM_DIR and writes what it found to standard
// output, for the launcher to read. A process of its own: a ROM folder on a disk that never
// answers holds up this process alone, and the launcher ends whenever its window closes.
// With --deep, it reads the sets' data through at idle priority, and writes the marks again
// after each archive.
#include "core/roms/rom_listing_cache.h"
#include "core/roms/rom_scan.h"
#include "core/roms/rom_scan_report.h"
#include "platform/files/player_folder.h"
#include "platform/processes/helper_priority.h"
#include "platform/saves/save_temporaries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

int main(int argc, char* argv[])
{
    const bool deep = argc > 1 && std::strcmp(argv[1], "--deep") == 0;
    if (deep) {
        --argc;
        ++argv;
    }
    if (argc != 3 && (argc != 4 || deep)) {
        std::fprintf(stderr, "usage: tarvenor-rom-scan PROGRAM_DIR LANGUAGE_FILE [LAST_PRINT]\n"
                             "       tarvenor-rom-scan --deep PROGRAM_DIR LANGUAGE_FILE\n");
        return 2;
    }
    // libzip turns every entry's DOS time into a time_t through mktime, which looks at the zone
    // file again on each call; the scanner shows no times, and a first look at 92 sets is a
    // third faster without that.
    ::setenv("TZ", "UTC0", 1);
    tarvenor::RomScanRequest request{argv[1], std::getenv("PATH"), std::getenv("HOME"), argv[2],
                                     tarvenor::romListingCacheFile(true)};
    // A system install's languages are beside this program; the player's own are in PROGRAM_DIR.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && tarvenor::launcherFolders(self.parent_path()).shared())
        request.installedDir = self.parent_path();
    if (deep) {
        // The deep check takes only what nothing else wants, and ends with the launcher that
        // reads it, even one that was killed while it held the check stopped for a game: what it
        // has read through is kept, and the next start goes on from there.
        tarvenor::endWithLauncher();
        tarvenor::becomeIdle();
        bool written = true;
        tarvenor::deepCheckRomSets(request, [&](const tarvenor::RomScan& scan) {
            written = written && tarvenor::writeAll(STDOUT_FILENO, tarvenor::framedRomScan(scan));
        });
        return written ? 0 : 1;
    }
    const std::optional<std::string> lastPrint =
        argc == 4 ? std::optional<std::string>(argv[3]) : std::nullopt;
    return tarvenor::writeAll(STDOUT_FILENO,
                              tarvenor::framedRomScan(tarvenor::scanRomSets(request, lastPrint)))
               ? 0
               : 1;
}
