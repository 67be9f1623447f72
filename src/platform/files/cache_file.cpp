#include "platform/files/cache_file.h"

#include "platform/files/read_at.h"
#include "platform/saves/save_temporaries.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {

std::optional<std::string> readCacheFile(const std::filesystem::path& file, std::size_t most)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> content;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
        && static_cast<std::size_t>(st.st_size) <= most) {
        std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
        if (readAt(fd, 0, bytes.data(), bytes.size()) == bytes.size())
            content = std::move(bytes);
    }
    ::close(fd);
    return content;
}

bool storeCacheFile(const std::filesystem::path& file, std::string_view content)
{
    const std::filesystem::path dir = file.parent_path();
    removeStaleTemporaries(dir, file.filename().string());
    const Temporary temporary = makeTemporary(dir, file.filename().string());
    if (temporary.fd < 0)
        return false;
    const bool written = writeAll(temporary.fd, content);
    ::close(temporary.fd);
    if (!written || std::rename(temporary.path.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.path.c_str());
        return false;
    }
    return true;
}

} // namespace tarvenor
