#pragma once

#include "core/rom_marks.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenor {

/// One look at the ROM sets: where the marks come from and, when it read the archives, the
/// marks. It runs in a process of its own (tarvenor-rom-scan), so that a disk that never
/// answers holds up only that process, never the launcher or its end.
struct RomScan {
    RomPlace place;
    bool scanned = false; ///< false when the place was unchanged and nothing was read
    std::optional<RomMarks> marks;
};

/// The name of the scanning program, beside the launcher.
inline constexpr std::string_view kRomScannerName = "tarvenor-rom-scan";

/// Looks at the ROM sets for the program in programDir, in the words of langfilename. With
/// lastPrint, the archives are read only if the place's print differs from it.
RomScan scanRomSets(const std::filesystem::path& programDir, const char* pathValue,
                    std::string_view langfilename, const std::optional<std::string>& lastPrint);

} // namespace tarvenor
