/*
 * Tells whether a path leads to a regular file with content, clearing away an empty one.
 */
#include "platform/files/file_probe.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {

bool probeNonEmptyFile(const std::filesystem::path& file)
{
    struct stat target {};
    if (::stat(file.c_str(), &target) == 0 && S_ISREG(target.st_mode) && target.st_size > 0)
        return true;
    struct stat entry {};
    // lstat keeps a link to an empty file from being deleted.
    if (::lstat(file.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) && entry.st_size == 0)
        ::unlink(file.c_str());
    return false;
}

} // namespace tarvenor
