#pragma once

#include "core/roms/rom_marks.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenor {

/// One look at the ROM sets: where the marks come from and, when it read the places, the
/// marks. It runs in a process of its own (tarvenor-rom-scan), so that a disk that never
/// answers holds up only that process, never the launcher or its end.
struct RomScan {
    RomPlace place;
    bool scanned = false; ///< false when the place was unchanged and nothing was read
    std::optional<RomMarks> marks;
    /// How many of the places found have data not yet read through (for the deep check).
    std::size_t notReadThrough = 0;
    /// How many archives and folders were opened; the rest came from the cache.
    std::size_t opened = 0;
};

/// The name of the scanning program, beside the launcher.
inline constexpr std::string_view kRomScannerName = "tarvenor-rom-scan";

/// What a scan is told: the launcher's folder, the PATH and HOME it runs with, the language of
/// the marks, and the cache of what places held (empty: none).
struct RomScanRequest {
    std::filesystem::path programDir;
    const char* pathValue = nullptr;
    const char* home = nullptr;
    std::string langfilename;
    std::filesystem::path cacheFile;
    /// The installed languages of a system install, beside the player's own in programDir.
    std::filesystem::path installedDir = programDir;
    /// The places left out, and whom to tell before a place is opened or read through.
    ListingGuard guard = {};
    /// Told where the marks come from as soon as that is known, before any place is opened.
    std::function<void(const RomPlace&)> placeFound = {};
};

/// Looks at the ROM sets. With lastPrint, the places are read only if the print where the marks
/// come from differs from it. What was read is kept in the cache.
RomScan scanRomSets(const RomScanRequest& request, const std::optional<std::string>& lastPrint);

/// The deep check: reads the data of each place found through, one at a time, keeping what it
/// found in the cache, and hands the marks over after each. Once read through, a place is not
/// read again until it changes, so a check cut short goes on where it stopped.
void deepCheckRomSets(const RomScanRequest& request,
                      const std::function<void(const RomScan&)>& afterEach);

} // namespace tarvenor
