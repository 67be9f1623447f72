#include "platform/saves/atomic_save.h"

#include "platform/saves/in_place_save.h"
#include "platform/saves/save_steps.h"
#include "platform/saves/save_temporaries.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {
namespace {

SaveResult failed(int err)
{
    return SaveResult{false, std::strerror(err), err};
}

} // namespace

std::filesystem::path folderOf(const std::filesystem::path& file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

std::optional<std::filesystem::path> followLinks(const std::filesystem::path& file)
{
    std::filesystem::path target = file;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), link, sizeof link - 1);
        if (n < 0)
            return std::nullopt;
        const std::filesystem::path next(std::string(link, static_cast<std::size_t>(n)));
        target = next.is_absolute() ? next : folderOf(target) / next;
    }
    errno = ELOOP;
    return std::nullopt;
}

void removeSaveLeftovers(const std::filesystem::path& file)
{
    if (const auto target = followLinks(file))
        removeStaleTemporaries(folderOf(*target), target->filename().string());
}

// Careful editors replace a file in one of two ways. Renaming a finished temporary file over it
// is atomic: a reader or a crash sees the old or the new content, never a mix. But a rename makes
// a new inode, so it would turn a symlink into a plain file, split hard links, and give the file
// to whoever saves it. So the rename is used only when it keeps all of that; otherwise the file
// is rewritten in place through a journal, which keeps the inode and everything about it.
SaveResult saveFileContent(const std::filesystem::path& file, std::string_view content,
                           mode_t newFileMode)
{
    const std::optional<std::filesystem::path> resolved = followLinks(file);
    if (!resolved)
        return failed(errno);
    const std::filesystem::path& target = *resolved;
    const std::filesystem::path dir = folderOf(target);
    const std::string name = target.filename().string();
    removeStaleTemporaries(dir, name);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && old.st_nlink > 1)
        return saveInPlace(target, old, content);

    const Temporary temp = makeTemporary(dir, name);
    if (temp.fd < 0) {
        // A writable file in a folder we may not write to, a sticky folder, and the like.
        return exists ? saveInPlace(target, old, content) : failed(errno);
    }
    auto abandon = [&](int err) {
        ::close(temp.fd);
        ::unlink(temp.path.c_str());
        return failed(err);
    };
    if (exists) {
        struct stat mine {};
        ::fstat(temp.fd, &mine);
        if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid)
            && ::fchown(temp.fd, old.st_uid, old.st_gid) != 0) {
            // The owner or group could not be kept: only an in-place write keeps them.
            abandon(errno);
            return saveInPlace(target, old, content);
        }
    }
    const mode_t mode = exists ? (old.st_mode & 07777) : newFileMode;
    if (!writeAll(temp.fd, content) || ::fchmod(temp.fd, mode) != 0 || ::fsync(temp.fd) != 0)
        return abandon(errno);
    if (::close(temp.fd) != 0) {
        const int err = errno;
        ::unlink(temp.path.c_str());
        return failed(err);
    }
    reachSaveStep(SaveStep::TemporaryWritten);
    if (::rename(temp.path.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.path.c_str());
        // A sticky folder lets us create files but not replace another user's; a file mounted
        // over (a container's bind mount) cannot be renamed over at all.
        return exists ? saveInPlace(target, old, content) : failed(err);
    }
    syncFolder(dir);
    return SaveResult{true, {}, 0};
}

} // namespace tarvenor
