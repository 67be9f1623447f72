// tarvenor-rom-scan [--leave-out PLACE PRINT]... PROGRAM_DIR LANGUAGE_FILE [LAST_PRINT]
// tarvenor-rom-scan --deep [--leave-out PLACE PRINT]... PROGRAM_DIR LANGUAGE_FILE
// Looks at the ROM sets for the launcher in PROGRAM_DIR and writes what it found to standard
// output, for the launcher to read. A process of its own: a ROM folder on a disk that never
// answers holds up this process alone, and the launcher ends whenever its window closes.
// With --deep, it reads the sets' data through at idle priority, and writes the marks again
// after each archive.
// Between the reports it says where the marks come from, each place before it opens it, and
// at last that it is done: a scanner that ends without that is started again, and a place that
// ended it twice is left out (--leave-out, while the place keeps that print).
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
    tarvenor::ListingGuard guard;
    while (argc > 3 && std::strcmp(argv[1], "--leave-out") == 0) {
        guard.leftOut.push_back({argv[2], argv[3]});
        argc -= 3;
        argv += 3;
    }
    if (argc != 3 && (argc != 4 || deep)) {
        std::fprintf(stderr, "usage: tarvenor-rom-scan [--leave-out PLACE PRINT]... PROGRAM_DIR "
                             "LANGUAGE_FILE [LAST_PRINT]\n"
                             "       tarvenor-rom-scan --deep [--leave-out PLACE PRINT]... "
                             "PROGRAM_DIR LANGUAGE_FILE\n");
        return 2;
    }
    bool written = true;
    const auto tell = [&written](const tarvenor::ScanProgress& progress) {
        written =
            written && tarvenor::writeAll(STDOUT_FILENO, tarvenor::framedScanProgress(progress));
    };
    guard.opening = [&tell](const std::filesystem::path& where, const std::string& print) {
        tell({tarvenor::ScanProgress::Kind::Opening, {}, where, print});
    };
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
    request.guard = std::move(guard);
    request.placeFound = [&tell](const tarvenor::RomPlace& place) {
        tell({tarvenor::ScanProgress::Kind::Place, place, {}, {}});
    };
    if (deep) {
        // The deep check takes only what nothing else wants, and ends with the launcher that
        // reads it, even one that was killed while it held the check stopped for a game: what it
        // has read through is kept, and the next start goes on from there.
        tarvenor::endWithLauncher();
        tarvenor::becomeIdle();
        tarvenor::deepCheckRomSets(request, [&](const tarvenor::RomScan& scan) {
            written = written && tarvenor::writeAll(STDOUT_FILENO, tarvenor::framedRomScan(scan));
        });
    } else {
        const std::optional<std::string> lastPrint =
            argc == 4 ? std::optional<std::string>(argv[3]) : std::nullopt;
        written =
            written
            && tarvenor::writeAll(
                STDOUT_FILENO, tarvenor::framedRomScan(tarvenor::scanRomSets(request, lastPrint)));
    }
    tell({tarvenor::ScanProgress::Kind::Done, {}, {}, {}});
    return written ? 0 : 1;
}
