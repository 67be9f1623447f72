#pragma once

#include <filesystem>
#include <string>

namespace tarvenor {

/// The file in the program folder that says the folder is a system-wide install (a package under
/// /usr): read-only, shared by every user of the machine.
inline constexpr const char* kSystemInstallMarker = "system-install";

/// The two folders the launcher works with. For a portable program folder (a build, the release
/// archive) they are the same folder; for a system install the player's own folder takes the
/// program folder's place for everything the player owns.
struct LauncherFolders {
    LauncherFolders() = default;
    /// A portable program folder: the player's things beside the program.
    LauncherFolders(std::filesystem::path portable) // NOLINT(google-explicit-constructor)
        : program(portable), player(std::move(portable))
    {}
    LauncherFolders(std::filesystem::path programDir, std::filesystem::path playerDir)
        : program(std::move(programDir)), player(std::move(playerDir))
    {}

    /// Where the launcher and its helpers are, and the installed language files and fallback
    /// picture; never written in a system install.
    std::filesystem::path program;
    /// Where the player's things are: settings, play history, previews, ROM sets, the emulator
    /// and the language files the player adds. Empty when a system install finds no home folder.
    std::filesystem::path player;

    bool shared() const { return player != program; }
};

/// The folders for a program folder, from whether it carries the marker and from the values of
/// XDG_DATA_HOME and HOME (null when unset). With the marker, the player's folder is
/// $XDG_DATA_HOME/tarvenor, or $HOME/.local/share/tarvenor when XDG_DATA_HOME is unset, empty or
/// relative (a relative value means nothing, as the XDG rules say).
LauncherFolders chooseLauncherFolders(const std::filesystem::path& programDir, bool marked,
                                      const char* xdgDataHome, const char* home);

/// chooseLauncherFolders for this process: the marker looked for in programDir, the environment,
/// and the password database's home folder when HOME names none.
LauncherFolders launcherFolders(const std::filesystem::path& programDir);

/// Makes the player's folder of a system install where missing (the folders above it too, and
/// its snaps and lang folders, where the player puts previews and languages), and gives it the
/// installed default settings when it has none. False, with the reason in *failure, when the
/// folder cannot be made; a portable folder needs nothing.
bool ensurePlayerFolder(const LauncherFolders& folders, std::string* failure);

} // namespace tarvenor
