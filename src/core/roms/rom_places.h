#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvenor {

/// Where the marks come from: the emulator that Run would start (the same search), what it is,
/// and the folders where it looks for ROM sets, with a print of what decides all of it. While
/// the print stays the same, only a change inside those folders can change the marks.
struct RomPlace {
    std::filesystem::path emulator; ///< empty when there is none to find
    /// Run starts Debian's MAME through the adapter: its file lists and checksums apply, and
    /// its ROM path. Any other emulator's lists are not known.
    bool mame = false;
    /// Where the sets are looked for, in order: MAME's ROM path as the adapter gives it, or the
    /// roms folder beside another emulator.
    std::vector<std::filesystem::path> folders;
    std::filesystem::path mameIni; ///< the mame.ini that set MAME's ROM path; empty for none
    std::string print;
};

/// The name of the MAME adapter's file. A cps2mame.exe that is it, or a link to it, runs MAME.
inline constexpr std::string_view kMameAdapterName = "cps2mame-mame";

/// Whether the emulator file, after any links, is the MAME adapter.
bool isMameAdapter(const std::filesystem::path& emulator);

/// Every folder where Run looks for the emulator, in order (the search of romPlaceFor): the
/// emulator may come, go or change kind in any of them.
std::vector<std::filesystem::path> emulatorSearchFolders(const std::filesystem::path& programDir,
                                                         const char* pathValue);

/// The emulator that Run would start for the launcher in programDir, and whether it is the MAME
/// adapter; no folder it uses is looked at (folders and print stay empty).
RomPlace emulatorFor(const std::filesystem::path& programDir, const char* pathValue);

/// Where the marks come from for the launcher in programDir. home is the HOME that MAME and its
/// adapter read mame.ini from.
RomPlace romPlaceFor(const std::filesystem::path& programDir, const char* pathValue,
                     const char* home);

} // namespace tarvenor
