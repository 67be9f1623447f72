/*
 * Tells whether a file can be run directly, through Wine, or not at all, from its type, its mode
 * and its first two bytes.
 */
#include "program_kind.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {
namespace {

bool hasRunBit(const struct stat& st, const std::filesystem::path& file)
{
    // Both must hold: some execute bit in the mode, and execute permission for this process.
    return (st.st_mode & 0111) != 0 && ::access(file.c_str(), X_OK) == 0;
}

} // namespace

ProgramFile classifyProgram(const std::filesystem::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return {ProgramKind::Unusable, std::strerror(errno)};
    if (S_ISDIR(st.st_mode))
        return {ProgramKind::Unusable, "is a directory"};
    if (!S_ISREG(st.st_mode))
        return {ProgramKind::Unusable, "is not a regular file"};

    // O_NONBLOCK: the file may have been swapped for a FIFO since stat.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        // Reading is only needed to tell a Windows program; exec itself needs no read access.
        if (hasRunBit(st, file))
            return {ProgramKind::Native, {}};
        return {ProgramKind::Unusable, std::string("cannot be read: ") + std::strerror(err)};
    }
    char magic[2] = {};
    struct stat opened {};
    ssize_t got = -1;
    // The opened file is checked again, and only a regular file is read.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        do {
            got = ::read(fd, magic, sizeof magic);
        } while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    // A file shorter than two bytes never reads as MZ and falls to the run bit; an MZ file is
    // Windows even without a run bit.
    if (got == static_cast<ssize_t>(sizeof magic) && magic[0] == 'M' && magic[1] == 'Z')
        return {ProgramKind::Windows, {}};
    if (hasRunBit(st, file))
        return {ProgramKind::Native, {}};
    return {ProgramKind::Unusable, "is not executable"};
}

} // namespace tarvenor
