#include "platform/saves/in_place_save.h"

#include "platform/files/read_at.h"
#include "platform/files/state_folder.h"
#include "platform/saves/save_steps.h"
#include "platform/saves/save_temporaries.h"

#include "platform/saves/writer_trust.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/xattr.h>
#include <unistd.h>

namespace tarvenor {
namespace {

// Why an in-place save is as safe as a rename. Before the file is touched, its whole new content
// is made durable in a journal: written to a temporary, synced, and renamed to the journal's
// name, so a journal under that name is always complete. Only then is the file rewritten, synced,
// and the journal removed. Every read and write of the file first looks for a journal and, when
// one is there, puts its content into the file before anything else. So a crash at any moment
// leaves either no journal and the old file (the journal was not complete yet), or a complete
// journal that the next access applies, whatever state the file was left in; a crash during that
// replay is repaired by the next one. The file's own lock keeps other launchers out meanwhile.
//
// The journal lies beside the path that was saved, or in the saver's state folder when that
// folder takes no new files. A file with other links is reached by other paths too, and other
// users cannot look into the saver's state folder, so the file itself then carries the
// journal's path in an extended attribute while the save is under way: whoever cannot read
// that journal at least knows that the file may be half written.
constexpr std::string_view kJournalMarker = "TARVENOR SAVE JOURNAL 1\n";
constexpr std::string_view kJournalSuffix = ".tarvenor-journal";
constexpr const char* kJournalAttribute = "user.tarvenor.journal";
constexpr std::size_t kMaxJournalBytes = 64 * 1024 * 1024 + 256;

SaveResult failed(int err)
{
    return SaveResult{false, std::strerror(err), err};
}

std::string inodeName(const struct stat& st)
{
    return std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
}

// The journal paths are looked for on every access, so they are made with plain strings.
std::filesystem::path journalBeside(const std::filesystem::path& target)
{
    const std::string& path = target.native();
    const std::size_t slash = path.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string journal;
    journal.reserve(path.size() + kJournalSuffix.size() + 1);
    journal.append(path, 0, nameAt).append(".").append(path, nameAt).append(kJournalSuffix);
    return journal;
}

/// The journal of a file whose folder takes no new files, in the user's state folder.
std::filesystem::path journalInStateFolder(const struct stat& st)
{
    const std::filesystem::path state = userStateFolder();
    if (state.empty())
        return {};
    std::string journal = state.native();
    journal.append("/journals/").append(inodeName(st)).append(kJournalSuffix);
    return journal;
}

/// The journal that the file names in its attribute, if any.
std::filesystem::path journalNamedByFile(const std::filesystem::path& target)
{
    char name[4096];
    const ssize_t n = ::getxattr(target.c_str(), kJournalAttribute, name, sizeof name);
    if (n <= 0 || name[0] != '/')
        return {};
    return std::string(name, static_cast<std::size_t>(n));
}

std::string journalHeader(const struct stat& st, std::size_t size)
{
    return std::string(kJournalMarker) + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino)
           + " " + std::to_string(size) + "\n";
}

/// Writes the complete journal and renames it into place: the last step before the file is
/// touched. Returns the journal's path, or empty with errno set.
std::filesystem::path writeJournal(const std::filesystem::path& target, const struct stat& st,
                                   std::string_view content, int* err)
{
    std::filesystem::path dir = folderOf(target);
    std::string name = target.filename().string();
    std::filesystem::path journal = journalBeside(target);
    Temporary temp = makeTemporary(dir, name);
    if (temp.fd < 0) {
        // The folder takes no new file (that is often why the save is in place at all).
        std::string reason;
        dir = ensureUserStateFolder("journals", &reason);
        if (dir.empty()) {
            *err = EACCES;
            return {};
        }
        name = inodeName(st);
        journal = dir / (name + std::string(kJournalSuffix));
        removeStaleTemporaries(dir, name);
        temp = makeTemporary(dir, name);
        if (temp.fd < 0) {
            *err = errno;
            return {};
        }
    }
    // Whoever may write the file may need to finish its save: the journal takes the file's group
    // and the read and write bits of its mode.
    // A user not in the file's group keeps the journal in their own.
    [[maybe_unused]] const int grouped = ::fchown(temp.fd, static_cast<uid_t>(-1), st.st_gid);
    ::fchmod(temp.fd, st.st_mode & 0666);
    const bool ok = writeAll(temp.fd, journalHeader(st, content.size()))
                    && writeAll(temp.fd, content) && ::fsync(temp.fd) == 0;
    const int writeErr = errno;
    if (::close(temp.fd) != 0 || !ok || ::rename(temp.path.c_str(), journal.c_str()) != 0) {
        *err = ok ? errno : writeErr;
        ::unlink(temp.path.c_str());
        return {};
    }
    syncFolder(dir);
    return journal;
}

/// Rewrites target with content through its inode. *touched tells whether the file may have
/// changed: space is reserved first, so a full disk fails before the first byte is written.
SaveResult rewrite(const std::filesystem::path& target, std::string_view content, bool* touched)
{
    *touched = false;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return failed(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        return failed(err);
    }
    const off_t size = static_cast<off_t>(content.size());
    if (size > st.st_size) {
        if (const int err = ::posix_fallocate(fd, 0, size); err != 0) {
            ::close(fd);
            return failed(err);
        }
    }
    *touched = true;
    const std::size_t half = content.size() / 2;
    bool ok = writeAll(fd, content.substr(0, half));
    if (ok)
        reachSaveStep(SaveStep::HalfRewritten);
    ok = ok && writeAll(fd, content.substr(half)) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
    const int err = errno;
    if (::close(fd) != 0 && ok)
        return failed(errno);
    return ok ? SaveResult{true, {}, 0} : failed(err);
}

/// What a journal found for a file is: not ours, someone else's, ours but of no use (for another
/// file, or cut short), ours but unreadable, for this file from someone who may not be allowed
/// to write it (read, or not readable), or ours for this file, with its content.
enum class JournalKind {
    NotOurs,
    Untrusted,
    Useless,
    Unreadable,
    Doubtful,
    DoubtfulUnread,
    ForThisFile
};

/// Says once, on standard error, that a journal from someone who may not write the file was
/// left alone.
void reportUntrusted(const std::filesystem::path& journal, uid_t owner)
{
    static std::mutex lock;
    static std::set<std::string> told;
    const std::lock_guard<std::mutex> hold(lock);
    if (told.insert(journal.native()).second)
        std::fprintf(stderr,
                     "tarvenor: ignored %s: written by user %u, who may not write the settings\n",
                     journal.c_str(), static_cast<unsigned>(owner));
}

JournalKind readJournal(const std::filesystem::path& journal, const struct stat& target,
                        std::string* content, uid_t* owner)
{
    const int fd =
        ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        // One we may not read counts unless its owner surely could not have written the file.
        struct stat st {};
        if (errno != EACCES || ::lstat(journal.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return JournalKind::NotOurs;
        *owner = st.st_uid;
        switch (writerTrust(st.st_uid, target)) {
        case WriterTrust::Could:
            return JournalKind::Unreadable;
        case WriterTrust::Unknown:
            return JournalKind::DoubtfulUnread;
        case WriterTrust::CouldNot:
            break;
        }
        return JournalKind::NotOurs;
    }
    struct stat st {};
    std::string bytes;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const WriterTrust trust = regular ? writerTrust(st.st_uid, target) : WriterTrust::CouldNot;
    *owner = st.st_uid;
    if (regular && trust != WriterTrust::CouldNot
        && static_cast<std::size_t>(st.st_size) <= kMaxJournalBytes) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        bytes.resize(readAt(fd, 0, bytes.data(), bytes.size()));
    }
    ::close(fd);
    if (!regular)
        return JournalKind::NotOurs;
    if (trust == WriterTrust::CouldNot) {
        reportUntrusted(journal, st.st_uid);
        return JournalKind::Untrusted;
    }
    if (!bytes.starts_with(kJournalMarker))
        return JournalKind::NotOurs;
    const std::size_t end = bytes.find('\n', kJournalMarker.size());
    if (end == std::string::npos)
        return JournalKind::NotOurs;
    unsigned long long numbers[3] = {};
    const char* p = bytes.data() + kJournalMarker.size();
    const char* last = bytes.data() + end;
    for (unsigned long long& number : numbers) {
        const auto [next, ec] = std::from_chars(p, last, number);
        if (ec != std::errc())
            return JournalKind::NotOurs;
        p = next < last ? next + 1 : next;
    }
    // A journal is complete before it is renamed into place, so a short one was cut by something
    // else (a full disk, a bad copy): it can put nothing back, and would be read again at every
    // access.
    if (numbers[2] != bytes.size() - end - 1)
        return trust == WriterTrust::Could ? JournalKind::Useless : JournalKind::NotOurs;
    if (numbers[0] != static_cast<unsigned long long>(target.st_dev)
        || numbers[1] != static_cast<unsigned long long>(target.st_ino))
        return trust == WriterTrust::Could ? JournalKind::Useless : JournalKind::NotOurs;
    *content = bytes.substr(end + 1);
    // A complete journal of this very file, from someone the user database cannot place: it may
    // be a save cut short by a member of the file's group, so the file may be half written, but
    // what it says cannot be put into the file on its word.
    return trust == WriterTrust::Could ? JournalKind::ForThisFile : JournalKind::Doubtful;
}

/// True when the file at target holds exactly content: a save that got as far as the end of
/// its rewrite left it whole.
bool fileHolds(const std::filesystem::path& target, std::string_view content)
{
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    std::string bytes(content.size() + 1, '\0');
    bytes.resize(readAt(fd, 0, bytes.data(), bytes.size()));
    ::close(fd);
    return bytes == content;
}

bool isPresent(const std::filesystem::path& path)
{
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

} // namespace

SaveResult saveInPlace(const std::filesystem::path& target, const struct stat& st,
                       std::string_view content)
{
    int err = 0;
    const std::filesystem::path journal = writeJournal(target, st, content, &err);
    if (journal.empty())
        return failed(err);
    // Where the file system keeps no attributes, only the path that was saved finds the journal.
    std::error_code ec;
    const std::string named = std::filesystem::absolute(journal, ec).native();
    const bool pointed =
        (st.st_nlink > 1 || journal != journalBeside(target))
        && ::setxattr(target.c_str(), kJournalAttribute, named.data(), named.size(), 0) == 0;
    reachSaveStep(SaveStep::JournalWritten);
    bool touched = false;
    const SaveResult result = rewrite(target, content, &touched);
    if (!result.saved && touched)
        return result; // the journal stays: the next access puts the content back whole
    reachSaveStep(SaveStep::Rewritten);
    ::unlink(journal.c_str());
    syncFolder(journal.parent_path());
    if (pointed)
        ::removexattr(target.c_str(), kJournalAttribute);
    return result;
}

bool interruptedSavePending(const std::filesystem::path& target, const struct stat& st)
{
    return isPresent(journalBeside(target)) || isPresent(journalInStateFolder(st))
           || !journalNamedByFile(target).empty();
}

PendingSave findPendingSave(const std::filesystem::path& target, const struct stat& st, bool tidy)
{
    std::filesystem::path places[] = {journalBeside(target), journalInStateFolder(st),
                                      journalNamedByFile(target)};
    if (places[2] == places[0] || places[2] == places[1])
        places[2].clear();
    PendingSave found;
    for (const std::filesystem::path& journal : places) {
        if (journal.empty())
            continue;
        struct stat there {};
        const bool present = ::lstat(journal.c_str(), &there) == 0;
        // Only someone who may write the file can name a journal in it: one we may not even
        // look at is still a save that may have been cut short.
        const bool hidden = !present && errno == EACCES && journal == places[2];
        if (!present && !hidden)
            continue;
        std::string content;
        uid_t owner = 0;
        const JournalKind kind =
            hidden ? JournalKind::Unreadable : readJournal(journal, st, &content, &owner);
        switch (kind) {
        case JournalKind::NotOurs:
        case JournalKind::Untrusted:
            break;
        case JournalKind::Doubtful:
        case JournalKind::DoubtfulUnread: {
            if (kind == JournalKind::Doubtful && fileHolds(target, content))
                break;
            PendingSave doubtful;
            doubtful.state = PendingSave::State::Doubtful;
            doubtful.journal = journal;
            doubtful.failure = journal.string() + ": a save by user " + std::to_string(owner)
                               + " was cut short, and whether that user may write the file "
                                 "cannot be checked: the file may be half written";
            return doubtful;
        }
        case JournalKind::Useless:
            if (tidy)
                ::unlink(journal.c_str());
            break;
        case JournalKind::Unreadable: {
            PendingSave unreadable;
            unreadable.state = PendingSave::State::Unreadable;
            unreadable.journal = journal;
            unreadable.failure = journal.string()
                                 + ": an earlier save was cut short, and what it was writing "
                                   "cannot be read: "
                                 + std::strerror(EACCES);
            return unreadable;
        }
        case JournalKind::ForThisFile: {
            // Two journals for one file: the one written last is the newer save, and both go
            // once it is put back.
            std::error_code ec;
            const bool newer = found.state == PendingSave::State::None
                               || std::filesystem::last_write_time(journal, ec)
                                      > std::filesystem::last_write_time(found.journal, ec);
            if (found.state != PendingSave::State::None)
                found.older.push_back(newer ? found.journal : journal);
            if (newer) {
                found.state = PendingSave::State::Content;
                found.content = std::move(content);
                found.journal = journal;
            }
            break;
        }
        }
    }
    return found;
}

SaveResult finishPendingSave(const std::filesystem::path& target, const PendingSave& pending)
{
    if (pending.state != PendingSave::State::Content)
        return SaveResult{true, {}, 0};
    bool touched = false;
    const SaveResult put = rewrite(target, pending.content, &touched);
    if (!put.saved)
        return put;
    for (const std::filesystem::path& older : pending.older)
        ::unlink(older.c_str());
    ::unlink(pending.journal.c_str());
    syncFolder(pending.journal.parent_path());
    ::removexattr(target.c_str(), kJournalAttribute);
    return put;
}

} // namespace tarvenor
