#include "platform/saves/profile_file.h"

#include "platform/saves/atomic_save.h"
#include "platform/saves/file_lock.h"
#include "platform/saves/folder_lock.h"
#include "platform/saves/in_place_save.h"
#include "platform/saves/save_mark.h"
#include "platform/saves/save_steps.h"
#include "platform/text/ini_dialect.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {
namespace {

/// The failure of a save that met another launcher's save.
constexpr const char* kSaveMet = "another Tarvenor was saving the same settings file";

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
    bool tooLarge = false; ///< failed: the file is larger than a read takes into memory
    bool notAFile = false; ///< failed: something that is no regular file has the file's name
    struct stat st {};     ///< of the file read
};

// The unlocked look of a save is worth it only where reading the file is cheap: a large file
// would be read twice when it changes.
constexpr off_t kQuickLookBytes = 256 * 1024;

/// The whole of the file open on fd, which may not be larger than maxBytes.
FileBytes readOpenFile(int fd, off_t maxBytes = kMaxProfileBytes)
{
    FileBytes result;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.state = FileState::Failed;
        result.failure = errnoText(errno);
        return result;
    }
    if (S_ISDIR(st.st_mode))
        return result;
    if (!S_ISREG(st.st_mode)) {
        result.state = FileState::Failed;
        result.failure = "not a regular file";
        result.notAFile = true;
        return result;
    }
    if (st.st_size > maxBytes) {
        result.state = FileState::Failed;
        result.failure = "file is too large";
        result.tooLarge = true;
        return result;
    }
    result.st = st;
    // One byte of room past the size: the end of the file is then seen without a regrowth.
    result.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == result.bytes.size())
            result.bytes.resize(filled + 4096); // the file may have grown since fstat
        const ssize_t n = ::pread(fd, result.bytes.data() + filled, result.bytes.size() - filled,
                                  static_cast<off_t>(filled));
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
            result.tooLarge = true;
            return result;
        }
    }
    result.bytes.resize(filled);
    result.state = FileState::Read;
    return result;
}

/// Opens file for reading; O_NONBLOCK keeps a FIFO put in the file's place from hanging the
/// launcher. With noFollow, a symlink in file's place fails with ELOOP.
int openForReading(const std::filesystem::path& file, bool noFollow = false)
{
    return ::open(file.c_str(),
                  O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0));
}

/// What opening a file that could not be opened means: missing, or a failure.
FileBytes notOpened(int err)
{
    FileBytes result;
    if (err == ENOENT || err == ENOTDIR || err == EISDIR)
        return result;
    result.state = FileState::Failed;
    result.failure = errnoText(err);
    return result;
}

/// The whole file; a file larger than maxBytes fails.
FileBytes readWholeFile(const std::filesystem::path& file, bool noFollow = false,
                        off_t maxBytes = kMaxProfileBytes)
{
    FileDescriptor fd(openForReading(file, noFollow));
    if (fd.get() < 0)
        return notOpened(errno);
    return readOpenFile(fd.get(), maxBytes);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

mode_t defaultFileMode()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

ProfileWrite unchangedWrite()
{
    ProfileWrite write{true, {}, 0};
    write.unchanged = true;
    return write;
}

ProfileWrite failedWrite(const std::filesystem::path& file, const std::string& reason, int error)
{
    return ProfileWrite{false, file.string() + ": " + reason, error};
}

/// Takes the file's lock for a read, waiting for a save under way at most kReaderPatience; once
/// a read has waited that long in vain (for a save, or for a reader in the way of finishing one),
/// the next ones do not wait until the lock is free again.
/// So a save that never ends (a stopped launcher) costs the start-up's reads one wait, not one
/// each.
FileLockOutcome lockForReading(int fd, bool exclusive)
{
    static std::atomic<bool> saveStuck{false};
    const FileLockOutcome outcome =
        lockFile(fd, exclusive, saveStuck ? std::chrono::milliseconds(0) : kReaderPatience);
    saveStuck = outcome == FileLockOutcome::Saving || outcome == FileLockOutcome::HeldByOther
                || outcome == FileLockOutcome::ReadersOnly;
    return outcome;
}

/// What the file at target holds for a reader: the content of a save that was cut short or is
/// under way, else the file itself. A pending save is put into the file when this user may write
/// it and no other save holds it; a save under way is read past, through its journal, once the
/// reader has waited its patience.
FileBytes readSavedFile(const std::filesystem::path& target)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return readWholeFile(target);
    auto pendingContent = [&](const PendingSave& pending) -> std::optional<FileBytes> {
        FileBytes result;
        result.st = st;
        switch (pending.state) {
        case PendingSave::State::None:
            return std::nullopt;
        case PendingSave::State::Unreadable:
        case PendingSave::State::Doubtful:
            result.state = FileState::Failed;
            result.failure = pending.failure;
            return result;
        case PendingSave::State::Content:
            break;
        }
        result.state = FileState::Read;
        result.bytes = pending.content;
        return result;
    };
    if (interruptedSavePending(target, st)) {
        const FileDescriptor writer(
            ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        struct stat opened {};
        const bool mine = writer.get() >= 0 && ::fstat(writer.get(), &opened) == 0
                          && sameFile(opened, st)
                          && lockForReading(writer.get(), true) == FileLockOutcome::Held;
        const PendingSave pending = findPendingSave(target, st, mine);
        if (mine && pending.state == PendingSave::State::Content
            && finishPendingSave(target, pending).saved)
            return readOpenFile(writer.get());
        if (auto content = pendingContent(pending))
            return *content;
    }
    const FileDescriptor fd(openForReading(target));
    if (fd.get() < 0)
        return notOpened(errno);
    // Shared: another launcher's in-place save is never read half done. Only a save holds the
    // lock against a read, and one that holds it longer than a save takes is read past.
    if (lockForReading(fd.get(), false) == FileLockOutcome::Saving) {
        if (auto content = pendingContent(findPendingSave(target, st, false)))
            return *content;
    }
    // A save that goes ahead beside readers' locks (see SaveMark) shares the lock with this
    // read. It marks the file before its journal is written and unmarks it after the journal is
    // removed, and it rewrites the file only while the journal is there. So a read that finds
    // the mark, before or after it reads, takes what the journal says the file is becoming; with
    // no journal, it reads again, and a read between two looks that found no journal saw no
    // rewrite. A file that changed while it was read is read again too.
    reachSaveStep(SaveStep::ReadLocked);
    bool noJournalBefore = false;
    FileBytes read;
    for (int attempt = 0; attempt < 50; ++attempt) {
        struct stat before {};
        ::fstat(fd.get(), &before);
        const bool markedBefore = savedBesideReaders(fd.get());
        read = readOpenFile(fd.get());
        if (read.state != FileState::Read)
            return read;
        reachSaveStep(SaveStep::FileRead);
        const bool marked = markedBefore || savedBesideReaders(fd.get());
        if (marked) {
            if (auto content = pendingContent(findPendingSave(target, st, false)))
                return *content;
        }
        struct stat after {};
        ::fstat(fd.get(), &after);
        const bool changed = before.st_size != after.st_size
                             || before.st_ctim.tv_sec != after.st_ctim.tv_sec
                             || before.st_ctim.tv_nsec != after.st_ctim.tv_nsec;
        if (!changed && (!marked || noJournalBefore))
            return read;
        noJournalBefore = marked;
    }
    return read;
}

ProfileRead valueIn(const std::filesystem::path& file, FileState state, std::string_view bytes,
                    std::string_view failure, std::string_view section, std::string_view key,
                    int limit = kProfileValueLimit)
{
    if (state == FileState::Failed)
        return ProfileRead{-1, {}, file.string() + ": " + std::string(failure)};
    if (state == FileState::Missing)
        return {};
    const std::optional<std::string> value = ini::readValue(bytes, section, key);
    if (!value)
        return {};
    ProfileRead read;
    read.value = cutToCharacters(*value, limit);
    read.count = static_cast<int>(countCharacters(read.value));
    return read;
}

ProfileRead valueIn(const std::filesystem::path& file, const FileBytes& content,
                    std::string_view section, std::string_view key, int limit = kProfileValueLimit)
{
    return valueIn(file, content.state, content.bytes, content.failure, section, key, limit);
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
    return SavedProfile(file).value(section, key);
}

SavedProfile::SavedProfile(const std::filesystem::path& file) : m_file(file)
{
    FileBytes content = readSavedFile(followLinks(file).value_or(file));
    m_readable = content.state != FileState::Failed;
    m_present = content.state == FileState::Read;
    m_tooLarge = content.tooLarge;
    m_notAFile = content.notAFile;
    m_bytes = std::move(content.bytes);
    m_failure = std::move(content.failure);
}

ProfileRead SavedProfile::value(std::string_view section, std::string_view key) const
{
    const FileState state = !m_readable ? FileState::Failed
                            : m_present ? FileState::Read
                                        : FileState::Missing;
    return valueIn(m_file, state, m_bytes, m_failure, section, key);
}

void SavedProfile::forEachEntry(
    const std::function<void(const ini::Entry&)>& visit,
    const std::function<void(std::string_view section)>& onSection) const
{
    if (!m_readable || !m_present)
        return;
    // A file in UTF-16 or with a byte-order mark is visited as its text.
    const ini::DecodedText decoded = ini::decodeFileBytes(m_bytes);
    ini::forEachEntry(decoded.text, visit, onSection);
}

ProfileWrite writeProfileString(const std::filesystem::path& file, std::string_view section,
                                std::string_view key, std::string_view value)
{
    const ProfileEntry entry{section, key, value};
    return writeProfileStrings(file, {&entry, 1});
}

ProfileWrite writeProfileStrings(const std::filesystem::path& file,
                                 std::span<const ProfileEntry> entries)
{
    for (const ProfileEntry& entry : entries) {
        for (std::string_view part : {entry.section, entry.key, entry.value}) {
            if (const auto reason = ini::unstorableReason(part))
                return failedWrite(file,
                                   "refused [" + std::string(entry.section) + "] "
                                       + std::string(entry.key) + ": " + *reason,
                                   EINVAL);
        }
    }
    // Each value in turn, as one write after the other would leave the file.
    auto withAll = [&](const std::string& bytes) {
        std::string content = bytes;
        for (const ProfileEntry& entry : entries)
            content = ini::writeValue(content, entry.section, entry.key, entry.value);
        return content;
    };
    // A write that changes nothing needs no lock: with no save pending, what was read is a
    // whole file, and a value already stored there is as good as stored after whoever wrote it.
    // It touches nothing, so a read-only medium is no failure. A link takes the long way.
    const FileBytes current = readWholeFile(file, true, kQuickLookBytes);
    if (current.state == FileState::Read && !interruptedSavePending(file, current.st)
        && withAll(current.bytes) == current.bytes)
        return unchangedWrite();
    const std::optional<std::filesystem::path> target = followLinks(file);
    if (!target)
        return failedWrite(file, errnoText(errno), errno);
    // The whole read-change-write under the file's own lock, which every link to it shares: two
    // launchers saving at once both keep their change, one after the other.
    std::optional<FileDescriptor> held;
    std::optional<SaveMark> marked; // ends before held closes the file it marks
    std::optional<FolderLock> creating;
    bool unlocked = false;
    // Other launchers' saves by rename put a new file in place each time, so a save may find
    // its lock on a file that is no longer there several times over: it tries again until the
    // same wait a single lock would have, not a number of times that a busy moment uses up.
    const auto deadline = std::chrono::steady_clock::now() + kSaveLockTimeout;
    for (;;) {
        struct stat st {};
        if (::stat(target->c_str(), &st) != 0) {
            if (errno != ENOENT)
                return failedWrite(file, errnoText(errno), errno);
            // No file to lock yet: its folder stands for it while it is made.
            creating.emplace(folderOf(*target), kSaveLockTimeout);
            if (creating->failed())
                return failedWrite(file, kSaveMet, EWOULDBLOCK);
            if (::stat(target->c_str(), &st) != 0) {
                unlocked = creating->unlocked();
                break;
            }
            creating.reset(); // made meanwhile: lock it instead
        }
        if (!S_ISREG(st.st_mode)) {
            ProfileWrite failed = S_ISDIR(st.st_mode)
                                      ? failedWrite(file, "is a directory", EISDIR)
                                      : failedWrite(file, "not a regular file", EINVAL);
            failed.notAFile = true;
            return failed;
        }
        const int fd = ::open(target->c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            // A value stored already is no failure, even where the file cannot be written.
            const int err = errno;
            const FileBytes old = readSavedFile(*target);
            if (old.state == FileState::Read && withAll(old.bytes) == old.bytes)
                return unchangedWrite();
            ProfileWrite failed = failedWrite(file, errnoText(err), err);
            // A file that cannot be read because of its size cannot be saved either, whatever
            // else keeps it from being opened.
            failed.tooLarge = old.tooLarge;
            return failed;
        }
        held.emplace(fd);
        const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       deadline - std::chrono::steady_clock::now()),
                                   std::chrono::milliseconds(1));
        switch (lockFile(fd, true, left)) {
        case FileLockOutcome::Held:
            break;
        case FileLockOutcome::Saving:
            return failedWrite(file, kSaveMet, EWOULDBLOCK);
        case FileLockOutcome::HeldByOther:
            return failedWrite(file, "another program keeps the settings file locked for writing",
                               EBUSY);
        case FileLockOutcome::ReadersOnly: {
            // Whoever holds only read locks may only read the file, and holds up no save. This
            // save takes a reader's lock itself, which keeps out every save that takes the
            // file's lock, and marks the file, which keeps out every other save that goes ahead
            // beside readers. It is journaled and crash-safe as any other.
            const auto rest = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           deadline - std::chrono::steady_clock::now()),
                                       std::chrono::milliseconds(1));
            if (lockFile(fd, false, rest) == FileLockOutcome::Saving)
                return failedWrite(file, kSaveMet, EWOULDBLOCK);
            marked.emplace(fd, deadline);
            switch (marked->outcome()) {
            case SaveMark::Outcome::Held:
                break;
            case SaveMark::Outcome::Busy:
                return failedWrite(file, kSaveMet, EWOULDBLOCK);
            case SaveMark::Outcome::Unsupported:
                return failedWrite(file,
                                   "another program keeps the settings file locked for reading, "
                                   "and its file system cannot mark a save beside it",
                                   EBUSY);
            }
            break;
        }
        case FileLockOutcome::Unsupported:
            unlocked = true;
            break;
        }
        // A save by rename may have put a new file in place meanwhile: that one is to be locked.
        struct stat opened {};
        struct stat now {};
        if (::fstat(fd, &opened) == 0 && ::stat(target->c_str(), &now) == 0
            && sameFile(opened, now))
            break;
        marked.reset();
        held.reset();
        if (std::chrono::steady_clock::now() >= deadline)
            return failedWrite(file, kSaveMet, EWOULDBLOCK);
    }
    FileBytes old;
    if (held) {
        struct stat st {};
        ::fstat(held->get(), &st);
        const PendingSave pending = findPendingSave(*target, st, true);
        if (pending.state == PendingSave::State::Unreadable)
            return failedWrite(file, pending.failure, EIO);
        if (pending.state == PendingSave::State::Doubtful) {
            // The file may be half written and its journal may not be put back: both stay as
            // they are, and nothing is written over them.
            ProfileWrite doubtful = failedWrite(file, pending.failure, EIO);
            doubtful.mayBeTorn = true;
            return doubtful;
        }
        if (const SaveResult put = finishPendingSave(*target, pending); !put.saved)
            return failedWrite(file, put.failure, EIO);
        old = readOpenFile(held->get());
    }
    if (old.state == FileState::Failed) {
        ProfileWrite failed = failedWrite(file, old.failure, EIO);
        failed.tooLarge = old.tooLarge;
        return failed;
    }
    const std::string content = withAll(old.bytes);
    if (old.state == FileState::Read && content == old.bytes)
        return unchangedWrite(); // someone else stored it meanwhile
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
    ProfileWrite stored{true, {}, 0};
    stored.unlocked = unlocked;
    return stored;
}

} // namespace tarvenor
