/*
 * Names the user's state folder from XDG_STATE_HOME, HOME or the password database, and makes
 * folders one level at a time. ensureUserStateFolder joins the two steps and creates the folder
 * for its owner only (0700).
 */
#include "platform/files/state_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {

std::filesystem::path userStateFolder()
{
    // Only absolute values count, as the XDG base directory rules say.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return std::filesystem::path(state) / "tarvenor";
    const char* home = std::getenv("HOME");
    // An unset or relative HOME falls back to the password entry of the real user id.
    if (home == nullptr || home[0] != '/') {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/')
        return {};
    return std::filesystem::path(home) / ".local" / "state" / "tarvenor";
}

std::filesystem::path ensureUserStateFolder(const std::string& sub, std::string* failure)
{
    std::filesystem::path folder = userStateFolder();
    if (folder.empty()) {
        if (failure)
            *failure = "no home folder is known";
        return {};
    }
    if (!sub.empty())
        folder /= sub;
    return makeFolders(folder, 0700, failure) ? folder : std::filesystem::path();
}

bool makeFolders(const std::filesystem::path& folder, unsigned mode, std::string* failure)
{
    std::filesystem::path made;
    // Each path component is made in turn from the root down, and EEXIST counts as success, so
    // folders that are already there pass.
    for (const auto& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), mode) != 0 && errno != EEXIST) {
            if (failure)
                *failure = made.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat st {};
    // mkdir also answers EEXIST when a file stands in the folder's place, so this final stat is
    // what catches it.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (failure)
            *failure = folder.string() + ": not a folder";
        return false;
    }
    return true;
}

} // namespace tarvenor
