/*
 * Reads a span at a fixed offset with pread, so the file position never moves, repeating after
 * short reads and after EINTR.
 */
#include "platform/files/read_at.h"

#include <cerrno>
#include <unistd.h>

namespace tarvenor {

std::size_t readAt(int fd, off_t offset, void* into, std::size_t size)
{
    auto* bytes = static_cast<char*>(into);
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t n =
            ::pread(fd, bytes + filled, size - filled, offset + static_cast<off_t>(filled));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file; any other error stops here, and the bytes read so far
        // are kept.
        if (n <= 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    return filled;
}

} // namespace tarvenor
