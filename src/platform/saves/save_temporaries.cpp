/*
 * Makes, fills and clears away the temporary files that saves write beside a profile file. Each
 * temporary is named with a dot, the file's name, kTemporaryMark and mkostemp's six random
 * characters, and removeStaleFiles deletes only names of exactly that shape. writeAll and
 * syncFolder carry the data, and a later rename, to disk.
 */
#include "platform/saves/save_temporaries.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {
namespace {

// Age past which an untouched temporary counts as left by a killed save; the test is strictly
// greater, so a file exactly 60 seconds old is kept.
constexpr time_t kStaleAfterSeconds = 60;
constexpr std::size_t kRandomPart = 6; // mkostemp's XXXXXX

std::string temporaryPrefix(const std::string& name)
{
    return "." + name + std::string(kTemporaryMark);
}

bool isTemporaryName(std::string_view entry, std::string_view prefix)
{
    // Example: with prefix ".prefs.ini.tarvenor-save-", the name ".prefs.ini.tarvenor-save-a1B2c3"
    // passes, while one with seven trailing characters or a dot among them fails.
    if (!entry.starts_with(prefix) || entry.size() != prefix.size() + kRandomPart)
        return false;
    for (char c : entry.substr(prefix.size())) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

} // namespace

Temporary makeTemporary(const std::filesystem::path& dir, const std::string& name)
{
    std::string pattern = (dir / (temporaryPrefix(name) + "XXXXXX")).string();
    // mkostemp overwrites the XXXXXX in pattern in place, so pattern then holds the real path; on
    // failure the path stays empty.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    return Temporary{fd, fd >= 0 ? std::filesystem::path(pattern) : std::filesystem::path()};
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A short write drops only what was written, and the loop sends the rest.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void syncFolder(const std::filesystem::path& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void removeStaleTemporaries(const std::filesystem::path& dir, const std::string& name)
{
    removeStaleFiles(dir, temporaryPrefix(name));
}

void removeStaleFiles(const std::filesystem::path& dir, std::string_view prefix)
{
    DIR* listing = ::opendir(dir.c_str());
    if (listing == nullptr)
        return;
    const time_t now = ::time(nullptr);
    // Root's saves hand their temporaries to the file's owner at once.
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(listing)) {
        if (!isTemporaryName(entry->d_name, prefix))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(st.st_mode) && (st.st_uid == me || me == 0)
            && now - st.st_mtime > kStaleAfterSeconds)
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

} // namespace tarvenor
