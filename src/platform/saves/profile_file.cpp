#include "platform/saves/profile_file.h"

#include "platform/saves/atomic_save.h"
#include "platform/saves/folder_lock.h"
#include "platform/saves/in_place_save.h"
#include "platform/text/ini_dialect.h"
#include "platform/text/utf8.h"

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
    struct stat st {}; ///< of the file read
};

// The unlocked look of a save is worth it only where reading the file is cheap: a large file
// would be read twice when it changes.
constexpr off_t kQuickLookBytes = 256 * 1024;

/// The whole file; with noFollow, a symlink in file's place fails with ELOOP. A file larger than
/// maxBytes fails.
FileBytes readWholeFile(const std::filesystem::path& file, bool noFollow = false,
                        off_t maxBytes = kMaxProfileBytes)
{
    FileBytes result;
    // O_NONBLOCK keeps a FIFO put in the file's place from hanging the launcher.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK
                                               | (noFollow ? O_NOFOLLOW : 0)));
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
    if (st.st_size > maxBytes) {
        result.state = FileState::Failed;
        result.failure = "file is too large";
        return result;
    }
    result.st = st;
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

ProfileWrite failedWrite(const std::filesystem::path& file, const std::string& reason, int error)
{
    return ProfileWrite{false, file.string() + ": " + reason, error};
}

/// Puts back what an interrupted in-place save of target was writing, under the folder's lock.
/// When that cannot be done, the journal's content is what the file should hold, and reads get it.
InterruptedSave finishPendingSave(const std::filesystem::path& target, bool lockHeld)
{
    if (!interruptedSavePending(target))
        return InterruptedSave{true, {}, {}};
    if (lockHeld)
        return finishInterruptedSave(target);
    const FolderLock lock(folderOf(target), FolderLock::Mode::Exclusive, kSaveLockTimeout);
    // Another launcher holds the lock: the journal is its save under way, not ours to finish.
    if (lock.failed())
        return InterruptedSave{true, {}, {}};
    return finishInterruptedSave(target);
}

ProfileRead valueIn(const std::filesystem::path& file, const FileBytes& content,
                    std::string_view section, std::string_view key, int limit = kProfileValueLimit)
{
    if (content.state == FileState::Failed)
        return ProfileRead{-1, {}, file.string() + ": " + content.failure};
    if (content.state == FileState::Missing)
        return {};
    const std::optional<std::string> value = ini::readValue(content.bytes, section, key);
    if (!value)
        return {};
    ProfileRead read;
    read.value = cutToCharacters(*value, limit);
    read.count = static_cast<int>(countCharacters(read.value));
    return read;
}

} // namespace

ProfileRead readProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, int limit)
{
    return valueIn(file, readWholeFile(file), section, key, limit);
}

ProfileRead readSavedProfileString(const std::filesystem::path& file, std::string_view section,
                                   std::string_view key)
{
    const std::filesystem::path target = followLinks(file).value_or(file);
    InterruptedSave pending = finishPendingSave(target, false);
    if (!pending.finished) {
        FileBytes content;
        content.state = FileState::Read;
        content.bytes = std::move(pending.content);
        return valueIn(file, content, section, key);
    }
    // Shared: another launcher's in-place save is never read half done.
    const FolderLock lock(folderOf(target), FolderLock::Mode::Shared, kSaveLockTimeout);
    return valueIn(file, readWholeFile(target), section, key);
}

ProfileWrite writeProfileString(const std::filesystem::path& file, std::string_view section,
                                std::string_view key, std::string_view value)
{
    for (std::string_view part : {section, key, value}) {
        if (const auto reason = ini::unstorableReason(part))
            return failedWrite(
                file, "refused [" + std::string(section) + "] " + std::string(key) + ": " + *reason,
                EINVAL);
    }
    // A write that changes nothing needs no lock: with no save pending, what was read is a
    // whole file, and a value already stored there is as good as stored after whoever wrote it.
    // It touches nothing, so a read-only medium is no failure. A link takes the long way.
    const FileBytes current = readWholeFile(file, true, kQuickLookBytes);
    if (current.state == FileState::Read && !journalBesidePending(file)
        && !journalInStateFolderPending(current.st)
        && ini::writeValue(current.bytes, section, key, value) == current.bytes)
        return ProfileWrite{true, {}, 0, true};
    const std::optional<std::filesystem::path> target = followLinks(file);
    if (!target)
        return failedWrite(file, errnoText(errno), errno);
    // The whole read-change-write under one lock: two launchers saving at once both keep their
    // change, one after the other.
    const FolderLock lock(folderOf(*target), FolderLock::Mode::Exclusive, kSaveLockTimeout);
    if (lock.failed())
        return failedWrite(file, "another Tarvenor kept the settings locked", EWOULDBLOCK);
    const InterruptedSave pending = finishPendingSave(*target, true);
    if (!pending.finished)
        return failedWrite(file, pending.failure, EIO);
    const FileBytes old = readWholeFile(*target);
    if (old.state == FileState::Failed)
        return failedWrite(file, old.failure, EIO);
    std::error_code ec;
    if (old.state == FileState::Missing && std::filesystem::is_directory(*target, ec))
        return failedWrite(file, "is a directory", EISDIR);
    const std::string content = ini::writeValue(old.bytes, section, key, value);
    if (old.state == FileState::Read && content == old.bytes)
        return ProfileWrite{true, {}, 0, true}; // someone else stored it meanwhile
    if (old.state == FileState::Read) {
        // Checked by hand as well as by open(): a superuser may open any file for writing, but a
        // file without write bits is still meant to stay as it is.
        if ((old.st.st_mode & 0222) == 0)
            return failedWrite(file, errnoText(EACCES), EACCES);
        if (::access(target->c_str(), W_OK) != 0)
            return failedWrite(file, errnoText(errno), errno);
    }
    const SaveResult saved = saveFileContent(*target, content, defaultFileMode());
    if (!saved.saved)
        return failedWrite(file, saved.failure, saved.error);
    return ProfileWrite{true, {}, 0};
}

} // namespace tarvenor
