#include "platform/files/player_folder.h"

#include "platform/files/state_folder.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {
namespace {

constexpr const char* kSettingsName = "tarvenor.cfg";

/// Copies the installed default settings to target when target does not exist. The copy is made
/// under a name of its own and then linked to target, which never replaces a file: a player's
/// settings, or another launcher's first copy, stay as they are, and target is whole or absent.
void seedSettings(const std::filesystem::path& installed, const std::filesystem::path& target)
{
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 || errno != ENOENT)
        return;
    std::filesystem::path temporary = target;
    temporary += ".first." + std::to_string(::getpid());
    std::error_code ec;
    if (std::filesystem::copy_file(installed, temporary,
                                   std::filesystem::copy_options::overwrite_existing, ec))
        ::link(temporary.c_str(), target.c_str());
    ::unlink(temporary.c_str());
}

} // namespace

LauncherFolders chooseLauncherFolders(const std::filesystem::path& programDir, bool marked,
                                      const char* xdgDataHome, const char* home)
{
    LauncherFolders folders(programDir);
    if (!marked)
        return folders;
    // Only absolute values count; the player's folder is named by its plain form, so that a
    // value spelled with "//" or a trailing slash names the same folder every time.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
        folders.player = (std::filesystem::path(xdgDataHome) / "tarvenor").lexically_normal();
    else if (home != nullptr && home[0] == '/')
        folders.player =
            (std::filesystem::path(home) / ".local" / "share" / "tarvenor").lexically_normal();
    else
        folders.player.clear();
    return folders;
}

LauncherFolders launcherFolders(const std::filesystem::path& programDir)
{
    struct stat st {};
    const bool marked = ::lstat((programDir / kSystemInstallMarker).c_str(), &st) == 0;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    return chooseLauncherFolders(programDir, marked, std::getenv("XDG_DATA_HOME"), home);
}

bool ensurePlayerFolder(const LauncherFolders& folders, std::string* failure)
{
    if (!folders.shared())
        return true;
    if (folders.player.empty()) {
        if (failure)
            *failure = "no home folder is known";
        return false;
    }
    if (!makeFolders(folders.player, 0700, failure))
        return false;
    for (const char* sub : {"snaps", "lang"})
        ::mkdir((folders.player / sub).c_str(), 0755);
    seedSettings(folders.program / kSettingsName, folders.player / kSettingsName);
    return true;
}

} // namespace tarvenor
