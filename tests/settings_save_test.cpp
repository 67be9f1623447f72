// What a save does to the file on disk: links, owners, folders, leftovers and unchanged content.
#include "core/settings/settings_file.h"
#include "held_in_child.h"
#include "platform/files/cache_file.h"
#include "platform/saves/file_lock.h"
#include "platform/saves/profile_file.h"
#include "platform/saves/save_steps.h"
#include "save_stop.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace tarvenor;
using tarvenor::test::asUnprivilegedUser;
using tarvenor::test::cutShortSave;
using tarvenor::test::endSavesAt;
using tarvenor::test::HeldInChild;
using tarvenor::test::readFile;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;

namespace {

constexpr uid_t kOtherUser = 1234;
constexpr gid_t kOtherGroup = 1234;
constexpr gid_t kNobody = 65534; // the group of the user tests drop to

struct stat statOf(const std::filesystem::path& file)
{
    struct stat st {};
    ::lstat(file.c_str(), &st);
    return st;
}

std::size_t entriesIn(const std::filesystem::path& dir)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

/// Holds a file's lock as a save under way does, for as long as it lives.
class SaveHeld {
public:
    explicit SaveHeld(const std::filesystem::path& file)
        : m_fd(::open(file.c_str(), O_RDWR | O_CLOEXEC))
    {
        EXPECT_EQ(lockFile(m_fd, true, kSaveLockTimeout), FileLockOutcome::Held);
    }
    ~SaveHeld() { ::close(m_fd); }
    SaveHeld(const SaveHeld&) = delete;
    SaveHeld& operator=(const SaveHeld&) = delete;

private:
    int m_fd;
};

/// Points the user's state folder (where journals of unwritable folders go) at a folder that
/// any user may write, for as long as it lives.
class StateFolder {
public:
    StateFolder()
    {
        ::chmod(m_dir.path().c_str(), 0777);
        const char* old = std::getenv("XDG_STATE_HOME");
        m_old = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_STATE_HOME", m_dir.path().c_str(), 1);
    }
    ~StateFolder()
    {
        if (m_old)
            ::setenv("XDG_STATE_HOME", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
    }
    std::filesystem::path journals() const { return m_dir / "tarvenor" / "journals"; }

private:
    TempDir m_dir;
    std::optional<std::string> m_old;
};

/// A settings text of a few sections, with one value of the given length in the middle.
std::string settingsWith(std::size_t valueLength)
{
    std::string text;
    for (const char* section : {"Resolution", "General", "Video"}) {
        text += std::string("[") + section + "]\r\n";
        for (int k = 0; k < 6; ++k)
            text += "key" + std::to_string(k) + "=value " + std::to_string(k) + "\r\n";
        if (std::string_view(section) == "General")
            text += "language=" + std::string(valueLength, 'x') + "\r\n";
    }
    return text;
}

} // namespace

TEST(SettingsSave, LinkedFilesStayLinked)
{
    TempDir dir;
    writeFile(dir / "dotfiles" / "real.cfg", "[Video]\r\nhws=1\r\n");
    std::filesystem::create_symlink("dotfiles/real.cfg", dir / "tarvenor.cfg");
    ASSERT_TRUE(writeProfileString(dir / "tarvenor.cfg", "Video", "hws", "0").stored);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "tarvenor.cfg"));
    EXPECT_EQ(readFile(dir / "dotfiles" / "real.cfg"), "[Video]\r\nhws=0\r\n");
    EXPECT_EQ(entriesIn(dir / "dotfiles"), 1u) << "the save happens in the target's folder";

    writeFile(dir / "a.cfg", "[Video]\r\nhws=1\r\n");
    std::filesystem::create_hard_link(dir / "a.cfg", dir / "b.cfg");
    ASSERT_TRUE(writeProfileString(dir / "a.cfg", "Video", "hws", "0").stored);
    EXPECT_EQ(statOf(dir / "a.cfg").st_ino, statOf(dir / "b.cfg").st_ino);
    EXPECT_EQ(readFile(dir / "b.cfg"), "[Video]\r\nhws=0\r\n");

    // A dangling link gets its target created, and stays a link.
    std::filesystem::create_symlink("made.cfg", dir / "dangling.cfg");
    ASSERT_TRUE(writeProfileString(dir / "dangling.cfg", "A", "k", "v").stored);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.cfg"));
    EXPECT_EQ(readFile(dir / "made.cfg"), "[A]\r\nk=v\r\n");
}

TEST(SettingsSave, OwnerGroupAndModeAreKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    struct Case {
        const char* name;
        mode_t dirMode;
        gid_t group;
        bool asNobody;
    };
    // Root can give the new file the old owner; nobody cannot, and must write in place.
    const Case cases[] = {
        {"root saves a user's file", 0777, kOtherGroup, false},
        {"a group member saves a shared file", 0777, kNobody, true},
        {"a writable file in a folder the writer cannot write", 0755, kNobody, true},
        {"a sticky folder", 01777, kNobody, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = dir / "f";
        std::filesystem::remove_all(folder);
        writeFile(folder / "tarvenor.cfg", "[Video]\r\nhws=1\r\n");
        ::chmod(folder.c_str(), c.dirMode);
        ASSERT_EQ(::chown((folder / "tarvenor.cfg").c_str(), kOtherUser, c.group), 0);
        ::chmod((folder / "tarvenor.cfg").c_str(), 0666);
        const StateFolder state; // the journal of an unwritable folder goes there
        auto save = [&] {
            return writeProfileString(folder / "tarvenor.cfg", "Video", "hws", "0").stored;
        };
        if (c.asNobody)
            ASSERT_EQ(asUnprivilegedUser([&] { return save() ? 0 : 1; }), 0);
        else
            ASSERT_TRUE(save());
        const struct stat st = statOf(folder / "tarvenor.cfg");
        EXPECT_EQ(st.st_uid, kOtherUser);
        EXPECT_EQ(st.st_gid, c.group);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        EXPECT_EQ(readFile(folder / "tarvenor.cfg"), "[Video]\r\nhws=0\r\n");
        EXPECT_EQ(entriesIn(folder), 1u) << "no temporary file is left";
    }
}

TEST(SettingsSave, AnUnchangedWriteTouchesNothingAndAChangedOneReplacesAtomically)
{
    TempDir dir;
    const auto file = dir / "tarvenor.cfg";
    writeFile(file, "[Video]\r\nhws=1\r\n");
    const struct stat before = statOf(file);
    ASSERT_TRUE(writeProfileString(file, "Video", "hws", "1").stored);
    const struct stat unchanged = statOf(file);
    EXPECT_EQ(unchanged.st_ino, before.st_ino);
    EXPECT_EQ(unchanged.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(unchanged.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(entriesIn(dir.path()), 1u);

    ASSERT_TRUE(writeProfileString(file, "Video", "hws", "0").stored);
    EXPECT_NE(statOf(file).st_ino, before.st_ino) << "a changed value is renamed into place";
    EXPECT_EQ(readFile(file), "[Video]\r\nhws=0\r\n");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(SettingsSave, RemovesOnlyItsOwnStaleTemporaries)
{
    auto age = [](const std::filesystem::path& p, int seconds) {
        const timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
    };
    struct Leftover {
        const char* name;
        int ageSeconds;
        bool removed;
        uid_t owner = ::geteuid();
    };
    const Leftover leftovers[] = {
        {".tarvenor.cfg.tarvenor-save-Ab3xY9", 3600, true},
        {".tarvenor.cfg.tarvenor-save-q1W2e3", 120, true},
        {".tarvenor.cfg.tarvenor-save-fresh1", 0, false},  // may belong to a save under way
        {".tarvenor.cfg.tarvenor-save-slow30", 30, false}, // a slow save's, still under way
        // Root's saves hand their temporaries to the file's owner: root's launcher removes them.
        {".tarvenor.cfg.tarvenor-save-Given1", 3600, true, 65534},
        {".tarvenor.cfg.backup", 3600, false}, // the user's own files
        {".tarvenor.cfg.Ab3xY9", 3600, false},
        {".tarvenor.cfg.tarvenor-save-toolong", 3600, false},
        {".other.cfg.tarvenor-save-Ab3xY9", 3600, false},
        {"tarvenor.cfg.tarvenor-save-Ab3xY9", 3600, false},
    };
    struct Trigger {
        const char* name;
        std::function<void(const std::filesystem::path& file)> act;
    };
    const Trigger triggers[] = {
        {"a changed save", [](const auto& file) { writeProfileString(file, "A", "k", "2"); }},
        {"an in-place save",
         [](const auto& file) {
             std::filesystem::create_hard_link(file, file.parent_path() / "twin.cfg");
             writeProfileString(file, "A", "k", "2");
             std::filesystem::remove(file.parent_path() / "twin.cfg");
         }},
        {"the start of the launcher",
         [](const auto& file) { SettingsFile(file.parent_path()).removeSaveLeftovers(); }},
        // A scanner killed while it stored its cache leaves the same kind of temporary.
        {"a cache stored", [](const auto& file) { storeCacheFile(file, "[A]\r\nk=1\r\n"); }},
    };
    for (const Trigger& t : triggers) {
        SCOPED_TRACE(t.name);
        TempDir dir;
        const auto file = dir / "tarvenor.cfg";
        writeFile(file, "[A]\r\nk=1\r\n");
        for (const Leftover& l : leftovers) {
            writeFile(dir / l.name, "x");
            if (::geteuid() == 0)
                ::chown((dir / l.name).c_str(), l.owner, l.owner);
            age(dir / l.name, l.ageSeconds);
        }
        std::filesystem::create_directory(dir / ".tarvenor.cfg.tarvenor-save-Dir123");
        age(dir / ".tarvenor.cfg.tarvenor-save-Dir123", 3600);
        std::filesystem::create_symlink(file, dir / ".tarvenor.cfg.tarvenor-save-Lnk123");
        age(dir / ".tarvenor.cfg.tarvenor-save-Lnk123", 3600);

        t.act(file);
        for (const Leftover& l : leftovers)
            EXPECT_EQ(!std::filesystem::exists(dir / l.name), l.removed) << l.name;
        EXPECT_TRUE(std::filesystem::is_directory(dir / ".tarvenor.cfg.tarvenor-save-Dir123"));
        EXPECT_TRUE(std::filesystem::is_symlink(dir / ".tarvenor.cfg.tarvenor-save-Lnk123"));
    }
}

// A save stopped at any step, on every path that rewrites the file in place, leaves the old or
// the new content for the next read: never a mix, whether the value grows or shrinks.
TEST(SettingsSave, AnInPlaceSaveStoppedAtAnyStepLeavesOldOrNew)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file and folder to other users";
    const StateFolder state;
    struct Trigger {
        const char* name;
        mode_t dirMode;
        bool hardLink;
        uid_t owner;
        bool asNobody;
        bool mountedOver = false; ///< a file bind-mounted into place: rename gives EBUSY
    };
    const Trigger triggers[] = {
        {"a hard link", 0777, true, 0, false},
        {"a folder the writer cannot write", 0755, false, kOtherUser, true},
        {"an owner the writer cannot keep", 0777, false, kOtherUser, true},
        {"a file mounted over", 0777, false, 0, false, true},
        {"the rename path", 0777, false, 0, false},
    };
    struct Step {
        const char* name;
        std::optional<SaveStep> stop;
        bool newContent; // what the next read must see
    };
    const Step steps[] = {
        {"temporary written", SaveStep::TemporaryWritten, false},
        {"journal written", SaveStep::JournalWritten, true},
        {"half rewritten", SaveStep::HalfRewritten, true},
        {"rewritten, journal kept", SaveStep::Rewritten, true},
        {"not stopped", std::nullopt, true},
    };
    struct Change {
        const char* name;
        std::size_t from, to;
    };
    const Change changes[] = {{"grows", 10, 60000}, {"shrinks", 60000, 10}};
    for (const Trigger& t : triggers) {
        for (const Change& c : changes) {
            for (const Step& s : steps) {
                const bool inPlace = std::string_view(t.name) != "the rename path";
                if (s.stop && (*s.stop == SaveStep::TemporaryWritten) == inPlace)
                    continue; // that step is not on this path
                if (t.mountedOver && s.stop)
                    continue; // the mount, and what a stop left in it, ends with the saver
                const std::string label = std::string(t.name) + ", " + c.name + ", " + s.name;
                TempDir dir;
                ::chmod(dir.path().c_str(), 0777);
                const auto folder = dir / "program";
                const auto file = folder / "tarvenor.cfg";
                const std::string before = settingsWith(c.from);
                const std::string after = settingsWith(c.to);
                writeFile(file, before);
                ::chmod(file.c_str(), 0666);
                ::chown(file.c_str(), t.owner, t.owner == 0 ? 0 : kOtherGroup);
                ::chmod(folder.c_str(), t.dirMode);
                if (t.hardLink)
                    std::filesystem::create_hard_link(file, dir / "twin.cfg");
                // The saver sees source in the file's place, in a mount namespace of its own.
                const auto source = dir / "source.cfg";
                if (t.mountedOver)
                    writeFile(source, before);
                const auto checked = t.mountedOver ? source : file;
                auto save = [&] {
                    if (t.mountedOver
                        && (::unshare(CLONE_NEWNS) != 0
                            || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                            || ::mount(source.c_str(), file.c_str(), nullptr, MS_BIND, nullptr)
                                   != 0))
                        return 77;
                    if (s.stop)
                        endSavesAt(*s.stop);
                    const bool stored =
                        writeProfileString(file, "General", "language", std::string(c.to, 'x'))
                            .stored;
                    return stored ? 0 : 1;
                };
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0)
                    _exit(t.asNobody ? asUnprivilegedUser(save) : save());
                int status = 0;
                ::waitpid(child, &status, 0);
                if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
                    ADD_FAILURE() << label << ": no bind mount could be made";
                    continue;
                }
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label;
                // What a stopped save leaves beside the file is hidden from the player.
                for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                    const std::string name = entry.path().filename().string();
                    if (name != "tarvenor.cfg") {
                        EXPECT_TRUE(name.starts_with(".")) << label << ": " << name;
                    }
                }

                EXPECT_EQ(readSavedProfileString(checked, "Video", "key5").value, "value 5")
                    << label;
                EXPECT_EQ(readFile(checked), s.newContent ? after : before) << label;
                if (t.mountedOver) {
                    EXPECT_EQ(readFile(file), before) << label << ": the mount point is as it was";
                }
                if (t.hardLink) {
                    EXPECT_EQ(readFile(dir / "twin.cfg"), readFile(file)) << label;
                }
                EXPECT_EQ(statOf(file).st_uid, t.owner) << label;
                // A stopped rename leaves its temporary until it is stale; a journal never stays.
                const bool temporaryLeft = s.stop == SaveStep::TemporaryWritten;
                EXPECT_EQ(entriesIn(folder), temporaryLeft ? 2u : 1u) << label;
                if (std::filesystem::exists(state.journals())) {
                    EXPECT_EQ(entriesIn(state.journals()), 0u) << label;
                }
            }
        }
    }
}

// A full disk stops a save before it touches the file, on the rename path and in place.
TEST(SettingsSave, AFullDiskLeavesTheFileAsItWas)
{
    TempDir dir;
    const auto mountPoint = dir / "mnt";
    std::filesystem::create_directory(mountPoint);
    if (::mount("tarvenor-test", mountPoint.c_str(), "tmpfs", 0, "size=400k") != 0)
        GTEST_SKIP() << "cannot mount a file system here (needs root)";
    const auto file = mountPoint / "tarvenor.cfg";
    const std::string before = settingsWith(40000);
    struct Case {
        const char* name;
        bool hardLink;
        std::size_t freeBytes; // left before the save
    };
    const Case cases[] = {
        {"rename path, no room for the temporary", false, 8192},
        {"in place, no room for the journal", true, 8192},
        {"in place, room for the journal but not the growth", true, 90000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(mountPoint / "filler");
        std::filesystem::remove(mountPoint / "twin.cfg");
        writeFile(file, before);
        if (c.hardLink)
            std::filesystem::create_hard_link(file, mountPoint / "twin.cfg");
        struct statvfs fs {};
        ::statvfs(mountPoint.c_str(), &fs);
        const std::size_t available = fs.f_bavail * fs.f_frsize;
        ASSERT_GT(available, c.freeBytes);
        writeFile(mountPoint / "filler", std::string(available - c.freeBytes, 'f'));

        const ProfileWrite write =
            writeProfileString(file, "General", "language", std::string(80000, 'y'));
        EXPECT_FALSE(write.stored);
        EXPECT_NE(write.failure.find("No space left on device"), std::string::npos)
            << write.failure;
        EXPECT_EQ(readFile(file), before);
        EXPECT_EQ(entriesIn(mountPoint), c.hardLink ? 3u : 2u) << "nothing left over";
    }
    ::umount2(mountPoint.c_str(), MNT_DETACH);
}

namespace {

/// Holds a reader's lock on the whole file, open for reading only, in a child process for as long
/// as it lives: an open file description's lock, or a classic one (as lockf and Python's fcntl
/// take it; a process loses those when it closes any descriptor of the file).
class ReaderHeld {
public:
    ReaderHeld(const std::filesystem::path& file, bool classic)
        : m_held([&](const HeldInChild::Held& held) {
              const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
              struct flock lock {};
              lock.l_type = F_RDLCK;
              lock.l_whence = SEEK_SET;
              held(fd >= 0 && ::fcntl(fd, classic ? F_SETLK : F_OFD_SETLK, &lock) == 0);
              return 0;
          })
    {}

private:
    HeldInChild m_held;
};

bool keepsAttributes(const std::filesystem::path& file)
{
    if (::setxattr(file.c_str(), "user.tarvenor.probe", "x", 1, 0) != 0)
        return false;
    ::removexattr(file.c_str(), "user.tarvenor.probe");
    return true;
}

std::string bigSettings()
{
    std::string big = "[A]\r\nk=1\r\n[B]\r\n";
    for (int i = 0; i < 5000; ++i)
        big += "key" + std::to_string(i) + "=value\r\n";
    return big;
}

std::filesystem::path g_readDuringSave; ///< the file a hook reads while its save is half done
std::string g_readThen;                 ///< what that read gave

} // namespace

// Launchers saving at once each keep their change: every read-change-write holds the lock, or,
// beside a reader's lock, the file's mark.
TEST(SettingsSave, ConcurrentSavesKeepEveryChange)
{
    enum class Folder { Plain, InPlace, Unreadable, BesideAReader };
    for (Folder kind :
         {Folder::Plain, Folder::InPlace, Folder::Unreadable, Folder::BesideAReader}) {
        const bool inPlace = kind == Folder::InPlace || kind == Folder::BesideAReader;
        // A folder its users may write but not read takes no lock of its own: a lock file in
        // the state folder they share stands for it.
        const bool unreadable = kind == Folder::Unreadable;
        if (unreadable && ::geteuid() != 0)
            continue;
        TempDir dir;
        TempDir state;
        const auto file = dir / "tarvenor.cfg";
        writeFile(file, settingsWith(2000));
        if (inPlace)
            std::filesystem::create_hard_link(file, dir / "twin.cfg");
        if (kind == Folder::BesideAReader && !keepsAttributes(file))
            continue;
        std::optional<ReaderHeld> reader;
        if (kind == Folder::BesideAReader)
            reader.emplace(file, false);
        if (unreadable) {
            ::chmod(state.path().c_str(), 0777);
            ::chmod(file.c_str(), 0666);
            ::chmod(dir.path().c_str(), 0333);
        }
        constexpr int kWriters = 6;
        constexpr int kRounds = 25;
        std::vector<pid_t> children;
        for (int w = 0; w < kWriters; ++w) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                auto writeAll = [&] {
                    bool ok = true;
                    for (int r = 0; r < kRounds; ++r) {
                        // A save that waited its whole second for the others, as can happen on
                        // a busy machine, stored nothing and says so; it is made again.
                        ProfileWrite outcome;
                        for (int attempt = 0; attempt < 20; ++attempt) {
                            outcome = writeProfileString(file, "Writers", "w" + std::to_string(w),
                                                         std::to_string(r));
                            if (outcome.stored || outcome.error != EWOULDBLOCK)
                                break;
                        }
                        ok = outcome.stored && ok;
                    }
                    return ok ? 0 : 1;
                };
                if (!unreadable)
                    _exit(writeAll());
                ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
                _exit(asUnprivilegedUser(writeAll));
            }
            children.push_back(child);
        }
        for (pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "folder kind " << static_cast<int>(kind) << ": every save is stored";
        }
        ::chmod(dir.path().c_str(), 0700);
        for (int w = 0; w < kWriters; ++w)
            EXPECT_EQ(readProfileString(file, "Writers", "w" + std::to_string(w)).value,
                      std::to_string(kRounds - 1))
                << "folder kind " << static_cast<int>(kind) << ", writer " << w;
        EXPECT_EQ(readProfileString(file, "Video", "key5").value, "value 5");
    }
}

// A journal is readable by whoever may write the file: it takes the file's group and mode. One
// cut short can put nothing back and is removed, as one for another file is.
TEST(SettingsSave, JournalsTakeTheFilesModeAndAShortOneIsRemoved)
{
    TempDir dir;
    const auto file = dir / "tarvenor.cfg";
    writeFile(file, settingsWith(10));
    ::chmod(file.c_str(), 0664);
    if (::geteuid() == 0)
        ::chown(file.c_str(), 0, kOtherGroup);
    std::filesystem::create_hard_link(file, dir / "twin.cfg"); // the save goes in place
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        endSavesAt(SaveStep::JournalWritten);
        writeProfileString(file, "General", "language", "x");
        _exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const auto journal = dir / ".tarvenor.cfg.tarvenor-journal";
    ASSERT_TRUE(std::filesystem::exists(journal));
    EXPECT_EQ(statOf(journal).st_mode & 07777, 0664u);
    EXPECT_EQ(statOf(journal).st_gid, statOf(file).st_gid);

    // Cut short: the next read leaves the file as it is and takes the journal away.
    const std::string whole = readFile(journal);
    writeFile(journal, whole.substr(0, whole.size() - 5));
    EXPECT_EQ(readSavedProfileString(file, "Video", "key5").value, "value 5");
    EXPECT_EQ(readFile(file), settingsWith(10));
    EXPECT_FALSE(std::filesystem::exists(journal));
}

// Two saves cut short, their journals in two places: the one written last is put back, whichever
// place holds it, and both go, so that the older never comes back over the settings.
TEST(SettingsSave, OfTwoJournalsTheNewerIsPutBackAndBothGo)
{
    for (const bool newerBeside : {true, false}) {
        SCOPED_TRACE(newerBeside ? "the newer beside the file" : "the newer in the state folder");
        const StateFolder state;
        TempDir dir;
        const auto file = dir / "tarvenor.cfg";
        writeFile(file, "[A]\r\nk=1\r\n");
        std::filesystem::create_hard_link(file, dir / "twin.cfg"); // the saves go in place
        const auto beside = dir / ".tarvenor.cfg.tarvenor-journal";
        const struct stat st = statOf(file);
        const auto inState =
            state.journals()
            / (std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + ".tarvenor-journal");
        std::filesystem::create_directories(state.journals());
        // Each save is cut short once its journal is written; the first's is moved out of the
        // way so that the second does not finish it first.
        for (const char* value : {"2", "3"}) {
            ASSERT_TRUE(cutShortSave(file, "A", "k", value, SaveStep::JournalWritten)) << value;
            ASSERT_TRUE(std::filesystem::exists(beside)) << value;
            std::filesystem::rename(beside, dir / (std::string("journal ") + value));
        }
        const auto older = dir / "journal 2";
        const auto newer = dir / "journal 3";
        const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, older.c_str(), anHourAgo, 0), 0);
        std::filesystem::rename(older, newerBeside ? inState : beside);
        std::filesystem::rename(newer, newerBeside ? beside : inState);
        ASSERT_EQ(readFile(file), "[A]\r\nk=1\r\n");

        EXPECT_EQ(readSavedProfileString(file, "A", "k").value, "3");
        EXPECT_FALSE(std::filesystem::exists(beside));
        EXPECT_FALSE(std::filesystem::exists(inState));
        EXPECT_EQ(readSavedProfileString(dir / "twin.cfg", "A", "k").value, "3")
            << "the next access puts nothing back";
        EXPECT_EQ(readFile(file), "[A]\r\nk=3\r\n");
    }
}

// A save waits out another save, but a program that keeps the file locked for reading once that
// save is done is told for what it is: a reader, who holds up no save.
namespace {
int g_otherSave = -1; ///< the other save's descriptor, whose lock becomes a reader's
} // namespace

TEST(SettingsSave, AReaderLockAfterAnotherSaveIsNamedForWhatItIs)
{
    TempDir dir;
    const auto file = dir / "tarvenor.cfg";
    writeFile(file, "[A]\r\nk=1\r\n");
    g_otherSave = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(g_otherSave, F_OFD_SETLK, &lock), 0);
    // Once the save has seen the other save's lock and waits for it, that save is done and its
    // program goes on reading.
    setSaveStepHook([](SaveStep step) {
        if (step != SaveStep::WaitingForAnotherSave)
            return;
        struct flock reader {};
        reader.l_type = F_RDLCK;
        reader.l_whence = SEEK_SET;
        EXPECT_EQ(::fcntl(g_otherSave, F_OFD_SETLK, &reader), 0);
    });
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_EQ(lockFile(fd, true, kSaveLockTimeout), FileLockOutcome::ReadersOnly);
    setSaveStepHook(nullptr);
    ::close(fd);
    ::close(std::exchange(g_otherSave, -1));
}

// Another program's lock, taken the classic way (as lockf and Python's fcntl do), is never
// another launcher's save.
TEST(SettingsSave, AnotherProgramsWriteLockIsNamedForWhatItIs)
{
    TempDir dir;
    const auto file = dir / "tarvenor.cfg";
    writeFile(file, "[A]\r\nk=1\r\n");
    const int other = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(other, F_SETLK, &lock), 0);
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_EQ(lockFile(fd, true, std::chrono::milliseconds(300)), FileLockOutcome::HeldByOther);
    ::close(fd);
    ::close(other);
}

// Whoever holds only a reader's lock may only read the file: a save goes ahead after a short
// wait, by rename or in place, and leaves no mark and no journal behind. A read meanwhile sees a
// whole file.
TEST(SettingsSave, AReadersLockHoldsUpNoSave)
{
    struct Case {
        const char* name;
        bool classic;
        bool inPlace; ///< a linked file is saved in place, through a journal
    };
    const Case cases[] = {
        {"an open file description's read lock, by rename", false, false},
        {"an open file description's read lock, in place", false, true},
        {"a classic read lock, by rename", true, false},
        {"a classic read lock, in place", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir / "tarvenor.cfg";
        writeFile(file, bigSettings());
        if (!keepsAttributes(file))
            GTEST_SKIP() << "this file system keeps no attributes";
        if (c.inPlace)
            std::filesystem::create_hard_link(file, dir / "twin.cfg");
        const ReaderHeld reader(file, c.classic);
        // Half way through the rewrite, another read of the file in this process.
        g_readDuringSave = file;
        g_readThen.clear();
        setSaveStepHook([](SaveStep step) {
            if (step == SaveStep::HalfRewritten)
                g_readThen = readSavedProfileString(g_readDuringSave, "B", "key4999").value;
        });
        const ProfileWrite write = writeProfileString(file, "A", "k", "a longer value than one");
        setSaveStepHook(nullptr);
        EXPECT_TRUE(write.stored) << write.failure;
        EXPECT_EQ(readSavedProfileString(file, "A", "k").value, "a longer value than one");
        EXPECT_EQ(readSavedProfileString(file, "B", "key4999").value, "value");
        if (c.inPlace) {
            EXPECT_EQ(g_readThen, "value") << "a read during the save sees a whole file";
            EXPECT_EQ(readFile(dir / "twin.cfg"), readFile(file)) << "the links stay joined";
        }
        char mark[256];
        EXPECT_LT(::getxattr(file.c_str(), "user.tarvenor.saving", mark, sizeof mark), 0)
            << "the save's mark is gone";
        EXPECT_FALSE(std::filesystem::exists(dir / ".tarvenor.cfg.tarvenor-journal"));
    }
}

namespace {
int g_toSaver = -1;   ///< the saving process waits for a byte here
int g_fromSaver = -1; ///< and writes one here once its rewrite is half done
pid_t g_saver = -1;   ///< the saving process, until it has ended
int g_saverStatus = -1;

void endSaver()
{
    if (g_saver > 0 && ::waitpid(g_saver, &g_saverStatus, 0) == g_saver)
        g_saver = -1;
}
} // namespace

// A read shares the file with a save beside a reader's lock: the save starts once the read holds
// its lock, rewrites half the file before the read reads it, and ends before the read looks for
// the save's mark. The read still gives a whole file, old or new.
TEST(SettingsSave, AReadThatMeetsASaveBesideReadersGivesAWholeFile)
{
    TempDir dir;
    const auto file = dir / "tarvenor.cfg";
    writeFile(file, bigSettings());
    if (!keepsAttributes(file))
        GTEST_SKIP() << "this file system keeps no attributes";
    std::filesystem::create_hard_link(file, dir / "twin.cfg"); // saved in place
    const ReaderHeld reader(file, false);
    int go[2];
    int half[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(half), 0);
    g_saver = ::fork();
    ASSERT_GE(g_saver, 0);
    if (g_saver == 0) {
        g_toSaver = go[0];
        g_fromSaver = half[1];
        char start = 0;
        if (::read(g_toSaver, &start, 1) != 1)
            _exit(3);
        setSaveStepHook([](SaveStep step) {
            if (step != SaveStep::HalfRewritten)
                return;
            [[maybe_unused]] const auto told = ::write(g_fromSaver, "h", 1);
            char resume = 0;
            [[maybe_unused]] const auto heard = ::read(g_toSaver, &resume, 1);
        });
        _exit(writeProfileString(file, "A", "k", "a longer value than one").stored ? 0 : 1);
    }
    ::close(go[0]);
    ::close(half[1]);
    g_toSaver = go[1];
    g_fromSaver = half[0];
    setSaveStepHook([](SaveStep step) {
        if (step == SaveStep::ReadLocked && g_saver > 0) {
            [[maybe_unused]] const auto told = ::write(g_toSaver, "g", 1);
            char halfDone = 0;
            [[maybe_unused]] const auto heard = ::read(g_fromSaver, &halfDone, 1);
        } else if (step == SaveStep::FileRead && g_saver > 0) {
            [[maybe_unused]] const auto told = ::write(g_toSaver, "c", 1);
            endSaver();
        }
    });
    const SavedProfile read(file);
    setSaveStepHook(nullptr);
    ::close(g_toSaver); // a saver that was never let go ends now
    endSaver();
    ::close(g_fromSaver);
    ASSERT_TRUE(WIFEXITED(g_saverStatus));
    EXPECT_EQ(WEXITSTATUS(g_saverStatus), 0) << "the save went ahead beside the reader";

    const std::string k = read.value("A", "k").value;
    EXPECT_TRUE(k == "1" || k == "a longer value than one") << k;
    int wrong = 0;
    for (int i = 0; i < 5000; ++i)
        wrong += read.value("B", "key" + std::to_string(i)).value != "value";
    EXPECT_EQ(wrong, 0) << "keys read wrong: the read took a half-written file as whole";
    EXPECT_EQ(readSavedProfileString(file, "A", "k").value, "a longer value than one");
}

namespace {
int g_fileReads = 0;
} // namespace

// A launcher stopped in a save beside readers before it wrote its journal keeps its mark on the
// file. The file is whole meanwhile: reads give it and are not held up.
TEST(SettingsSave, AStoppedSavesMarkHoldsUpNoRead)
{
    TempDir dir;
    const auto file = dir / "tarvenor.cfg";
    writeFile(file, "[A]\r\nk=1\r\n");
    if (!keepsAttributes(file))
        GTEST_SKIP() << "this file system keeps no attributes";
    const HeldInChild stopped([&](const HeldInChild::Held& held) {
        std::string boot = readFile("/proc/sys/kernel/random/boot_id");
        boot.pop_back();
        // Its start time: the 22nd field of its stat, the 20th after the name.
        const std::string stat = readFile("/proc/self/stat");
        std::istringstream fields(stat.substr(stat.rfind(')') + 1));
        std::string field;
        for (int i = 3; i <= 22; ++i)
            fields >> field;
        const std::string mark = boot + " " + std::to_string(::getpid()) + " " + field;
        held(::setxattr(file.c_str(), "user.tarvenor.saving", mark.data(), mark.size(), 0) == 0);
        return 0;
    });
    g_fileReads = 0;
    setSaveStepHook([](SaveStep step) { g_fileReads += step == SaveStep::FileRead; });
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(readSavedProfileString(file, "A", "k").value, "1");
    setSaveStepHook(nullptr);
    EXPECT_LE(g_fileReads, 10) << "each read reads the file twice at most";
    // The mark is live: it holds up another save beside a reader's lock.
    const ReaderHeld reader(file, false);
    const ProfileWrite write = writeProfileString(file, "A", "k", "2");
    EXPECT_FALSE(write.stored);
    EXPECT_EQ(write.error, EWOULDBLOCK) << write.failure;
}

// A mark left by a save that was killed holds up no later save.
TEST(SettingsSave, AKilledSavesMarkIsTakenOver)
{
    TempDir dir;
    const auto file = dir / "tarvenor.cfg";
    writeFile(file, "[A]\r\nk=1\r\n");
    if (!keepsAttributes(file))
        GTEST_SKIP() << "this file system keeps no attributes";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    ::waitpid(child, nullptr, 0);
    std::string boot = readFile("/proc/sys/kernel/random/boot_id");
    boot.pop_back();
    for (const std::string& mark : {boot + " " + std::to_string(child) + " 1",
                                    std::string("another-boot 1 1"), std::string("junk")}) {
        SCOPED_TRACE(mark);
        ASSERT_EQ(::setxattr(file.c_str(), "user.tarvenor.saving", mark.data(), mark.size(), 0), 0);
        const ReaderHeld reader(file, false);
        EXPECT_TRUE(writeProfileString(file, "A", "k", mark).stored);
        EXPECT_EQ(readProfileString(file, "A", "k").value, mark);
    }
}

TEST(SettingsSave, ALockHeldTooLongFailsTheSaveInsteadOfHanging)
{
    TempDir dir;
    const auto file = dir / "tarvenor.cfg";
    writeFile(file, "[A]\r\nk=1\r\n");
    const SaveHeld held(file);
    const ProfileWrite write = writeProfileString(file, "A", "k", "2");
    EXPECT_FALSE(write.stored);
    EXPECT_EQ(write.error, EWOULDBLOCK) << write.failure;
    EXPECT_EQ(readFile(file), "[A]\r\nk=1\r\n");
}

// A journal that another launcher is still working from is not a read's to finish.
TEST(SettingsSave, AReadLeavesAJournalWhoseSaveHoldsTheLock)
{
    TempDir dir;
    const auto file = dir / "tarvenor.cfg";
    writeFile(file, "[A]\r\nk=1\r\n");
    std::filesystem::create_hard_link(file, dir / "twin.cfg");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        endSavesAt(SaveStep::JournalWritten);
        writeProfileString(file, "A", "k", "2");
        _exit(1);
    }
    ::waitpid(child, nullptr, 0);
    {
        const SaveHeld saving(file);
        readSavedProfileString(file, "A", "k");
        EXPECT_EQ(readFile(file), "[A]\r\nk=1\r\n") << "the file is the saver's to rewrite";
    }
    EXPECT_EQ(readSavedProfileString(file, "A", "k").value, "2")
        << "once free, the read finishes it";
    EXPECT_EQ(readFile(dir / "twin.cfg"), "[A]\r\nk=2\r\n");
}

TEST(SettingsSave, AReadOnlyMountIsReportedAsSuch)
{
    TempDir dir;
    const auto mountPoint = dir / "mnt";
    std::filesystem::create_directory(mountPoint);
    if (::mount("tarvenor-test", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a file system here (needs root)";
    writeFile(mountPoint / "tarvenor.cfg", "[A]\r\nk=1\r\n");
    ASSERT_EQ(::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const ProfileWrite unchanged = writeProfileString(mountPoint / "tarvenor.cfg", "A", "k", "1");
    const ProfileWrite write = writeProfileString(mountPoint / "tarvenor.cfg", "A", "k", "2");
    ::umount2(mountPoint.c_str(), MNT_DETACH);
    EXPECT_TRUE(unchanged.stored) << "a save that changes nothing is no failure: "
                                  << unchanged.failure;
    EXPECT_FALSE(write.stored);
    EXPECT_NE(write.failure.find("Read-only file system"), std::string::npos) << write.failure;
}

TEST(SettingsSave, Utf16FilesKeepEveryValueByteForByte)
{
    TempDir dir;
    const auto file = dir / "tarvenor.cfg";
    auto utf16 = [](std::string_view ascii) {
        std::string out = "\xFF\xFE";
        for (char c : ascii)
            out += std::string{c, '\0'};
        return out;
    };
    struct Case {
        const char* name;
        std::string value;
    };
    const Case cases[] = {
        {"Latin-1 file name", "fran\xE7"
                              "ais.dat"},
        {"ends in a lead byte", "abc\xC3"},
        {"lead byte before ASCII", "\xE2"
                                   "1=2"},
        {"four-byte lead then ASCII", "\xF0"
                                      "abc"},
        {"broken sequence in UTF-8", "\xC3\xA9\xE2\x82"
                                     "x\xE2\x82\xAC"},
        {"bytes that look like an escape", "\xED\xB2\x80"},
        {"UTF-8 stays UTF-8", "fran\xC3\xA7"
                              "ais.dat"},
        {"a character above U+FFFF", "\xF0\x9F\x8E\xAE \xF0\xA0\x80\x8B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, utf16("[General]\r\nlanguage=x\r\nddraw=1\r\n"));
        ASSERT_TRUE(writeProfileString(file, "General", "language", c.value).stored);
        EXPECT_EQ(readProfileString(file, "General", "language").value, c.value);
        EXPECT_EQ(readProfileString(file, "General", "ddraw").value, "1");
        EXPECT_TRUE(readFile(file).starts_with("\xFF\xFE"));
    }
    // A UTF-8 value is stored as its characters, as any editor shows them.
    writeFile(file, utf16("[A]\r\n"));
    ASSERT_TRUE(writeProfileString(file, "A", "k", "\xC3\xA7").stored);
    EXPECT_EQ(readFile(file), utf16("[A]\r\nk=") + std::string("\xE7\0\r\0\n\0", 6));
}

// A folder or a FIFO under the settings file's name: nothing written, and the reason is one the
// launcher words itself.
TEST(SettingsSave, ANameThatIsNoFileIsToldAsSuch)
{
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder" : "a FIFO");
        TempDir dir;
        if (folder)
            std::filesystem::create_directory(dir / "tarvenor.cfg");
        else
            ASSERT_EQ(::mkfifo((dir / "tarvenor.cfg").c_str(), 0644), 0);
        const WriteOutcome outcome = SettingsFile(dir.path()).WriteIni("Video", "hws", "1");
        EXPECT_FALSE(outcome.stored);
        EXPECT_EQ(outcome.problem, SaveProblem::NotAFile) << outcome.failure;
        EXPECT_EQ(outcome.file, (dir / "tarvenor.cfg").string());
    }
}
