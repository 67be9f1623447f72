#include "platform/processes/program_kind.h"

#include "platform/files/read_at.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {
namespace {

bool hasRunBit(const struct stat& st, const std::filesystem::path& file)
{
    return (st.st_mode & 0111) != 0 && ::access(file.c_str(), X_OK) == 0;
}

bool readAt(int fd, off_t offset, unsigned char* into, std::size_t size)
{
    return tarvenor::readAt(fd, offset, into, size) == size;
}

/// The machine of a PE file, or None when fd holds no "MZ" header pointing at a PE signature.
WindowsMachine windowsMachineOf(int fd)
{
    unsigned char dos[64];
    if (!readAt(fd, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return WindowsMachine::None;
    // e_lfanew, the offset of the PE header, stands at 0x3C.
    const std::uint32_t peOffset = dos[0x3C] | (dos[0x3D] << 8) | (dos[0x3E] << 16)
                                   | (static_cast<std::uint32_t>(dos[0x3F]) << 24);
    unsigned char pe[6];
    if (peOffset < sizeof dos || peOffset > (1u << 24)
        || !readAt(fd, static_cast<off_t>(peOffset), pe, sizeof pe) || pe[0] != 'P' || pe[1] != 'E'
        || pe[2] != 0 || pe[3] != 0)
        return WindowsMachine::None;
    switch (pe[4] | (pe[5] << 8)) {
    case 0x014C:
        return WindowsMachine::I386;
    case 0x8664:
        return WindowsMachine::Amd64;
    default:
        return WindowsMachine::Other;
    }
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
    struct stat opened {};
    WindowsMachine machine = WindowsMachine::None;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode))
        machine = windowsMachineOf(fd);
    ::close(fd);
    if (machine != WindowsMachine::None)
        return {ProgramKind::Windows, {}, machine};
    if (hasRunBit(st, file))
        return {ProgramKind::Native, {}};
    return {ProgramKind::Unusable, "is not executable"};
}

} // namespace tarvenor
