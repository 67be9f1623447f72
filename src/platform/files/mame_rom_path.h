#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenor {

/// The rompath that a mame.ini's text sets, or "" when it sets none.
std::string rompathInIni(std::string_view iniText);

/// The value that a mame.ini's text sets for key (its last line for key, quotes taken off), or ""
/// when it sets none.
std::string mameIniValue(std::string_view iniText, std::string_view key);

/// MAME's ROM path with the folder beside the emulator in front: "roms;" + configured, unless
/// configured already names it.
std::string rompathWithLocalRoms(std::string_view configured);

/// The first mame.ini along Debian's inipath ($HOME/.mame, then /etc/mame), as MAME itself
/// finds it, and what it holds.
struct MameIni {
    std::filesystem::path file; ///< empty when there is none
    std::string text;
};
MameIni readMameIni(const char* home);

/// The ROM path that MAME is given on every Run through the adapter: roms beside the emulator
/// first, then what mame.ini configures.
std::string adapterRompath(const char* home);

/// The folders of a rompath in MAME's order. $NAME and ${NAME} are replaced by what environment
/// gives for NAME (nothing for an unknown name), and relative folders are taken from base: MAME
/// starts in the emulator's folder.
using EnvironmentLookup = std::function<const char*(const char* name)>;
std::vector<std::filesystem::path> rompathFolders(std::string_view rompath,
                                                  const std::filesystem::path& base,
                                                  const EnvironmentLookup& environment);

} // namespace tarvenor
