/*
 * Reads a small regular file whole: it is opened without blocking, checked with fstat on that same
 * descriptor, then read with readAt.
 */
#include "platform/files/regular_file.h"

#include "platform/files/read_at.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {

std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::size_t most)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> bytes;
    struct stat st {};
    // The type and size come from the opened descriptor, so they belong to the file that is
    // actually read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0
        && static_cast<std::size_t>(st.st_size) <= most) {
        std::string read(static_cast<std::size_t>(st.st_size), '\0');
        // Shrinks the string to what was read when the file is shorter than fstat said.
        read.resize(readAt(fd, 0, read.data(), read.size()));
        bytes = std::move(read);
    }
    ::close(fd);
    return bytes;
}

} // namespace tarvenor
