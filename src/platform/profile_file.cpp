#include "profile_file.h"

#include "file_replacement.h"
#include "ini_dialect.h"
#include "utf8.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {
namespace {

// Far beyond any real settings or language file; anything larger is not read into memory.
constexpr off_t kMaxProfileBytes = 64 * 1024 * 1024;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

std::string errnoText(int err)
{
    return std::strerror(err);
}

enum class FileState { Missing, Read, Failed };

struct FileBytes {
    FileState state = FileState::Missing;
    std::string bytes;
    std::string failure;
    mode_t mode = 0;
};

FileBytes readWholeFile(const std::filesystem::path& file)
{
    FileBytes result;
    // O_NONBLOCK keeps a FIFO put in the file's place from hanging the launcher.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR || err == EISDIR)
            return result;
        result.state = FileState::Failed;
        result.failure = errnoText(err);
        return result;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        result.state = FileState::Failed;
        result.failure = errnoText(errno);
        return result;
    }
    if (S_ISDIR(st.st_mode))
        return result;
    if (!S_ISREG(st.st_mode)) {
        result.state = FileState::Failed;
        result.failure = "not a regular file";
        return result;
    }
    if (st.st_size > kMaxProfileBytes) {
        result.state = FileState::Failed;
        result.failure = "file is too large";
        return result;
    }
    result.mode = st.st_mode;
    // One byte of room past the size: the end of the file is then seen without a regrowth.
    result.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == result.bytes.size())
            result.bytes.resize(filled + 4096); // the file may have grown since fstat
        const ssize_t n =
            ::read(fd.get(), result.bytes.data() + filled, result.bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.state = FileState::Failed;
            result.failure = errnoText(errno);
            return result;
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
        if (filled > static_cast<std::size_t>(kMaxProfileBytes)) {
            result.state = FileState::Failed;
            result.failure = "file is too large";
            return result;
        }
    }
    result.bytes.resize(filled);
    result.state = FileState::Read;
    return result;
}

mode_t defaultFileMode()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

ProfileWrite failedWrite(const std::filesystem::path& file, const std::string& reason)
{
    return ProfileWrite{false, file.string() + ": " + reason};
}

} // namespace

ProfileRead readProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key)
{
    const FileBytes content = readWholeFile(file);
    if (content.state == FileState::Failed)
        return ProfileRead{-1, {}, file.string() + ": " + content.failure};
    if (content.state == FileState::Missing)
        return {};
    const std::optional<std::string> value = ini::readValue(content.bytes, section, key);
    if (!value)
        return {};
    ProfileRead read;
    read.value = cutToCharacters(*value, kProfileValueLimit);
    read.count = static_cast<int>(countCharacters(read.value));
    return read;
}

ProfileWrite writeProfileString(const std::filesystem::path& file, std::string_view section,
                                std::string_view key, std::string_view value)
{
    for (std::string_view part : {section, key, value}) {
        if (const auto reason = ini::unstorableReason(part))
            return failedWrite(file, "refused [" + std::string(section) + "] " + std::string(key)
                                         + ": " + *reason);
    }
    const FileBytes old = readWholeFile(file);
    if (old.state == FileState::Failed)
        return failedWrite(file, old.failure);
    std::error_code ec;
    if (old.state == FileState::Missing && std::filesystem::is_directory(file, ec))
        return failedWrite(file, "is a directory");
    if (old.state == FileState::Read) {
        // Checked by hand as well as by open(): a superuser may open any file for writing, but a
        // file without write bits is still meant to stay as it is.
        if ((old.mode & 0222) == 0)
            return failedWrite(file, errnoText(EACCES));
        if (::access(file.c_str(), W_OK) != 0)
            return failedWrite(file, errnoText(errno));
    }
    const std::string content = ini::writeValue(old.bytes, section, key, value);
    // A write that changes nothing touches nothing: no reader can tell, and the disk is spared.
    if (old.state == FileState::Read && content == old.bytes)
        return ProfileWrite{true, {}};
    const SaveResult saved = saveFileContent(file, content, defaultFileMode());
    if (!saved.saved)
        return failedWrite(file, saved.failure);
    return ProfileWrite{true, {}};
}

} // namespace tarvenor
