#include "file_replacement.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {
namespace {

// A temporary file older than this was left by a save that was killed; a running save never
// takes that long, so removing it cannot pull one out from under another launcher.
constexpr time_t kStaleAfterSeconds = 60;

SaveResult failed(int err)
{
    return SaveResult{false, std::strerror(err)};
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
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

/// The file that a chain of symlinks ends at, whether or not it exists yet.
bool resolveLinks(std::filesystem::path& file)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(file.c_str(), target, sizeof target - 1);
        if (n < 0)
            return false;
        const std::filesystem::path next(std::string(target, static_cast<std::size_t>(n)));
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    errno = ELOOP;
    return false;
}

bool isTemporaryName(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 6)
        return false;
    for (char c : name.substr(prefix.size())) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

/// Removes what killed saves of file left beside it: its own temporary names, regular files only.
void removeStaleTemporaries(const std::filesystem::path& dir, const std::string& prefix)
{
    DIR* listing = ::opendir(dir.c_str());
    if (listing == nullptr)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        if (!isTemporaryName(entry->d_name, prefix))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(st.st_mode) && now - st.st_mtime > kStaleAfterSeconds)
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

/// Rewrites an existing file through its own inode: new content first, then the old tail cut
/// off, so that a crash halfway leaves the new content at the front rather than an empty file.
SaveResult writeInPlace(const std::filesystem::path& file, std::string_view content)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return failed(errno);
    const bool ok = writeAll(fd, content)
                    && ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 && ::fsync(fd) == 0;
    const int err = errno;
    if (::close(fd) != 0 && ok)
        return failed(errno);
    return ok ? SaveResult{true, {}} : failed(err);
}

/// Name of the temporary files that saves of file make beside it, before the random part.
std::string temporaryPrefix(const std::filesystem::path& file)
{
    return "." + file.filename().string() + ".";
}

} // namespace

// Careful editors replace a file in one of two ways. Renaming a finished temporary file over it
// is atomic: a reader or a crash sees the old or the new content, never a mix. But a rename makes
// a new inode, so it would turn a symlink into a plain file, split hard links, and give the file
// to whoever saves it. So the rename is used only when it keeps all of that; otherwise the file
// is rewritten in place, which keeps the inode and everything about it.
SaveResult saveFileContent(const std::filesystem::path& file, std::string_view content,
                           mode_t newFileMode)
{
    std::filesystem::path target = file;
    if (!resolveLinks(target))
        return failed(errno);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && old.st_nlink > 1)
        return writeInPlace(target, content);

    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    const std::string prefix = temporaryPrefix(target);
    removeStaleTemporaries(dir, prefix);
    std::string tmpl = (dir / (prefix + "XXXXXX")).string();
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        // A writable file in a folder we may not write to, a sticky folder, and the like.
        return exists ? writeInPlace(target, content) : failed(errno);
    }
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        return failed(err);
    };
    if (exists) {
        struct stat mine {};
        ::fstat(fd, &mine);
        if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid)
            && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // The owner or group could not be kept: only an in-place write keeps them.
            abandon(errno);
            return writeInPlace(target, content);
        }
    }
    const mode_t mode = exists ? (old.st_mode & 07777) : newFileMode;
    if (!writeAll(fd, content) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        return failed(err);
    }
    if (::rename(tmpl.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        // A sticky folder lets us create files but not replace another user's.
        return exists ? writeInPlace(target, content) : failed(err);
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return SaveResult{true, {}};
}

} // namespace tarvenor
