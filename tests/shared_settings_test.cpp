// A settings file that other users, other folders and other programs share: whose journal
// counts, who can hold a save or a read up, and links in two folders. The tests run as root and
// act as other users.
#include "held_in_child.h"
#include "platform/saves/file_lock.h"
#include "platform/saves/profile_file.h"
#include "save_stop.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace tarvenor;
using tarvenor::test::asUser;
using tarvenor::test::cutShortSave;
using tarvenor::test::endSavesAt;
using tarvenor::test::HeldInChild;
using tarvenor::test::readFile;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;

namespace {

constexpr uid_t kNobody = 65534; // an account whose group is nogroup
constexpr gid_t kNogroup = 65534;
constexpr uid_t kStranger = 1234; // no account, so a member of no group
constexpr uid_t kDaemon = 1;      // an account whose only group is its own

const std::string kSettings = "[A]\r\nk=1\r\n";

/// An account other than nobody whose own group is nogroup (Debian has sync and _apt), or 0.
uid_t otherMemberOfNogroup()
{
    uid_t found = 0;
    ::setpwent();
    while (const passwd* account = ::getpwent()) {
        if (account->pw_gid == kNogroup && account->pw_uid != kNobody && account->pw_uid != 0) {
            found = account->pw_uid;
            break;
        }
    }
    ::endpwent();
    return found;
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

/// The file, owned by owner and group with mode, holding kSettings.
void makeSettings(const std::filesystem::path& file, uid_t owner, gid_t group, mode_t mode)
{
    writeFile(file, kSettings);
    ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

/// A complete journal for file that would give it content, written beside it by owner.
void plantJournal(const std::filesystem::path& file, const std::string& content, uid_t owner,
                  gid_t group)
{
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const auto journal =
        file.parent_path() / ("." + file.filename().string() + ".tarvenor-journal");
    writeFile(journal, "TARVENOR SAVE JOURNAL 1\n" + std::to_string(st.st_dev) + " "
                           + std::to_string(st.st_ino) + " " + std::to_string(content.size()) + "\n"
                           + content);
    ASSERT_EQ(::chown(journal.c_str(), owner, group), 0);
    ::chmod(journal.c_str(), 0644);
}

/// Holds locks on a file in a child process, as another user, until destroyed.
class LocksHeldBy {
public:
    LocksHeldBy(uid_t uid, const std::filesystem::path& file, bool readLock)
        : m_held([&](const HeldInChild::Held& held) {
              return asUser(uid, kNogroup, [&] {
                  // Every lock that one who may only read can take: the folder's, the file's
                  // flock, and a reader's lock on the whole file.
                  const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
                  const int fd = ::open(file.c_str(), O_RDONLY);
                  struct flock reader {};
                  reader.l_type = F_RDLCK;
                  reader.l_whence = SEEK_SET;
                  const bool taken = folder >= 0 && fd >= 0 && ::flock(folder, LOCK_EX) == 0
                                     && ::flock(fd, LOCK_EX) == 0
                                     && (!readLock || ::fcntl(fd, F_OFD_SETLK, &reader) == 0);
                  held(taken);
                  return taken ? 0 : 1;
              });
          })
    {}

private:
    HeldInChild m_held;
};

} // namespace

// In a folder that everyone may write, anyone can leave a file under a journal's name. Only a
// journal from someone who could have written the settings file says what it should hold; one
// from someone who surely could not is left alone; one from someone the user database cannot
// place may be a member's save cut short, so the file is not taken as whole, and both stay as
// they are.
TEST(SharedSettings, AJournalCountsOnlyFromSomeoneWhoMayWriteTheFile)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "needs root to act as other users";
    enum class Journal { Counts, Ignored, Doubtful };
    struct Case {
        const char* name;
        uid_t fileOwner;
        mode_t fileMode;
        uid_t journalOwner;
        Journal journal;
    };
    const Case cases[] = {
        {"the owner's", kNobody, 0644, kNobody, Journal::Counts},
        {"a stranger's, the file not theirs to write", kNobody, 0644, kStranger, Journal::Ignored},
        {"a group member's, the group may write", kStranger, 0664, kNobody, Journal::Counts},
        {"a known user's outside the group, the group may write", kStranger, 0664, kDaemon,
         Journal::Ignored},
        // The journal has the file's group, as a set-group-ID folder gives it, but its owner
        // is not in the user database: a member, for all anyone can tell.
        {"an unknown user's with the file's group", kNobody, 0664, kStranger, Journal::Doubtful},
        {"anyone's, everyone may write", kNobody, 0666, kStranger, Journal::Counts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::chmod(dir.path().c_str(), 01777);
        const auto file = dir / "tarvenor.cfg";
        makeSettings(file, c.fileOwner, kNogroup, c.fileMode);
        plantJournal(file, "[A]\r\nk=planted\r\n", c.journalOwner, kNogroup);
        const auto journal = dir / ".tarvenor.cfg.tarvenor-journal";
        const std::string planted = readFile(journal);

        const ProfileRead read = readSavedProfileString(file, "A", "k");
        const ProfileWrite write = writeProfileString(file, "A", "other", "2");
        switch (c.journal) {
        case Journal::Counts:
        case Journal::Ignored: {
            const char* value = c.journal == Journal::Counts ? "planted" : "1";
            EXPECT_EQ(read.value, value);
            EXPECT_TRUE(write.stored) << "someone else's journal never blocks a save";
            EXPECT_EQ(readSavedProfileString(file, "A", "k").value, value)
                << "nor is it applied after a save";
            EXPECT_EQ(readSavedProfileString(file, "A", "other").value, "2");
            break;
        }
        case Journal::Doubtful:
            EXPECT_LT(read.count, 0) << "the file may be half written: " << read.value;
            EXPECT_NE(read.failure.find("cut short"), std::string::npos) << read.failure;
            EXPECT_FALSE(write.stored);
            EXPECT_TRUE(write.mayBeTorn) << write.failure;
            EXPECT_EQ(readFile(file), kSettings) << "the file stays as it is";
            EXPECT_EQ(readFile(journal), planted) << "and so does the journal";
            break;
        }
    }
}

// A member of the group whom the user database does not know is cut short half way through a
// save. Another member cannot tell that save's journal from a stranger's, so the half-written
// file is neither read as whole nor saved over: both it and the journal stay as they are, and the
// save says why.
TEST(SharedSettings, AFileThatMayBeTornIsNeitherTakenAsWholeNorSavedOver)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "needs root to act as other users";
    TempDir dir;
    ASSERT_EQ(::chown(dir.path().c_str(), 0, kNogroup), 0);
    ::chmod(dir.path().c_str(), 02775);
    const auto file = dir / "tarvenor.cfg";
    std::string settings = "[A]\r\nk=1\r\n[Sound]\r\n";
    for (int i = 0; i < 2000; ++i)
        settings += "key" + std::to_string(i) + "=value\r\n";
    settings += "rate=44100\r\n";
    writeFile(file, settings);
    ASSERT_EQ(::chown(file.c_str(), 0, kNogroup), 0);
    ::chmod(file.c_str(), 0664);
    ASSERT_EQ(asUser(kStranger, kNogroup,
                     [&] {
                         endSavesAt(SaveStep::HalfRewritten);
                         writeProfileString(file, "A", "k", "a value that moves every line");
                         return 1;
                     }),
              0);
    const std::string torn = readFile(file);
    ASSERT_NE(torn, settings) << "the file is half written";
    const auto journal = dir / ".tarvenor.cfg.tarvenor-journal";
    ASSERT_TRUE(std::filesystem::exists(journal));
    const std::string journalBytes = readFile(journal);

    for (const uid_t reader : {uid_t{0}, kNobody}) {
        SCOPED_TRACE(reader);
        const int answer = asUser(reader, kNogroup, [&] {
            const ProfileRead read = readSavedProfileString(file, "Sound", "rate");
            const ProfileWrite write = writeProfileString(file, "Sound", "rate", "48000");
            if (read.count >= 0)
                return 1; // the half-written file was taken as whole
            if (write.stored || !write.mayBeTorn)
                return 2;
            return 0;
        });
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(readFile(file), torn) << "nothing is written over the file";
        EXPECT_EQ(readFile(journal), journalBytes) << "the journal is kept";
    }
}

// A journal that this user may not read, from someone the user database cannot place: the file
// may be half written, and the save says so in those words, not only in the system's.
TEST(SharedSettings, AnUnknownUsersUnreadableJournalIsTakenAsAFileThatMayBeTorn)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "needs root to act as other users";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const auto file = dir / "tarvenor.cfg";
    makeSettings(file, 0, kNogroup, 0664);
    plantJournal(file, "[A]\r\nk=planted\r\n", kStranger, kNogroup);
    const auto journal = dir / ".tarvenor.cfg.tarvenor-journal";
    ::chmod(journal.c_str(), 0600);
    const std::string planted = readFile(journal);
    const int answer = asUser(kNobody, kNogroup, [&] {
        if (readSavedProfileString(file, "A", "k").count >= 0)
            return 1; // the file was taken as whole
        const ProfileWrite write = writeProfileString(file, "A", "k", "2");
        if (write.stored)
            return 2;
        return write.mayBeTorn ? 0 : 3;
    });
    EXPECT_EQ(answer, 0) << "1: read as whole, 2: saved over, 3: not said to be torn";
    EXPECT_EQ(readFile(file), kSettings);
    EXPECT_EQ(readFile(journal), planted);
}

// A group shares the folder and the file. One member's save is cut short half way; another
// member finishes it from the journal, or, where the journal cannot be read, fails and says so
// rather than go on with half a file.
TEST(SharedSettings, AGroupMemberFinishesASaveCutShortOrFailsSayingWhy)
{
    const uid_t otherMember = otherMemberOfNogroup();
    if (!runningAsRoot() || otherMember == 0)
        GTEST_SKIP() << "needs root, and two accounts in one group";
    for (const bool journalReadable : {true, false}) {
        SCOPED_TRACE(journalReadable ? "journal readable" : "journal unreadable");
        TempDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), 0, kNogroup), 0);
        ::chmod(dir.path().c_str(), 02775);
        const auto file = dir / "tarvenor.cfg";
        std::string big = "[A]\r\nk=1\r\n[B]\r\n";
        for (int i = 0; i < 20000; ++i)
            big += "key" + std::to_string(i) + "=value\r\n";
        writeFile(file, big);
        ASSERT_EQ(::chown(file.c_str(), 0, kNogroup), 0);
        ::chmod(file.c_str(), 0664);
        // Neither member owns the file, so a save cannot replace it and goes in place.
        ASSERT_EQ(asUser(kNobody, kNogroup,
                         [&] {
                             endSavesAt(SaveStep::HalfRewritten);
                             writeProfileString(file, "A", "k", "2");
                             return 1;
                         }),
                  0);
        ASSERT_NE(readFile(file), big) << "the file is half written";
        const auto journal = dir / ".tarvenor.cfg.tarvenor-journal";
        if (!journalReadable)
            ::chmod(journal.c_str(), 0600);

        const int answer = asUser(otherMember, kNogroup, [&] {
            const ProfileRead read = readSavedProfileString(file, "B", "key19999");
            const ProfileWrite write = writeProfileString(file, "A", "other", "3");
            if (journalReadable)
                return read.value == "value" && write.stored ? 0 : 1;
            return read.count < 0 && read.failure.find("cut short") != std::string::npos
                           && !write.stored
                       ? 0
                       : 2;
        });
        EXPECT_EQ(answer, 0);
        if (journalReadable) {
            EXPECT_EQ(readProfileString(file, "A", "k").value, "2");
            EXPECT_EQ(readProfileString(file, "A", "other").value, "3");
            EXPECT_EQ(readProfileString(file, "B", "key19999").value, "value");
            EXPECT_FALSE(std::filesystem::exists(journal));
        } else {
            EXPECT_TRUE(std::filesystem::exists(journal)) << "the journal waits for its owner";
            EXPECT_EQ(readSavedProfileString(file, "A", "k").value, "2")
                << "whoever can read the journal finishes the save";
            EXPECT_EQ(readProfileString(file, "B", "key19999").value, "value");
        }
    }
}

// One settings file linked into two program folders: the saves through both links follow one
// another, and a save cut short through one is finished by a save through the other.
TEST(SharedSettings, TwoFoldersLinkedToOneFileShareItsLockAndJournal)
{
    TempDir dir;
    const auto first = dir / "one" / "tarvenor.cfg";
    const auto second = dir / "two" / "tarvenor.cfg";
    writeFile(first, kSettings);
    std::filesystem::create_directories(second.parent_path());
    std::filesystem::create_hard_link(first, second);
    if (::setxattr(first.c_str(), "user.tarvenor.probe", "x", 1, 0) != 0)
        GTEST_SKIP() << "this file system keeps no attributes";
    ::removexattr(first.c_str(), "user.tarvenor.probe");

    constexpr int kRounds = 40;
    std::vector<pid_t> writers;
    for (const auto& link : {first, second}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = true;
            for (int r = 0; r < kRounds; ++r)
                ok = writeProfileString(link, "Writers", link.parent_path().filename().string(),
                                        std::to_string(r))
                         .stored
                     && ok;
            _exit(ok ? 0 : 1);
        }
        writers.push_back(child);
    }
    for (pid_t child : writers) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every save is stored";
    }
    for (const char* folder : {"one", "two"})
        EXPECT_EQ(readProfileString(first, "Writers", folder).value, std::to_string(kRounds - 1))
            << folder;

    // A save through the first folder cut short halfway, twice: read through the second, the
    // file is never taken as whole, and a save through the second finishes it first.
    ASSERT_TRUE(cutShortSave(first, "A", "k", "through one, then read", SaveStep::HalfRewritten));
    EXPECT_EQ(readSavedProfileString(second, "A", "k").value, "through one, then read");
    ASSERT_TRUE(cutShortSave(first, "A", "k", "through one", SaveStep::HalfRewritten));
    ASSERT_TRUE(writeProfileString(second, "A", "other", "through two").stored);
    EXPECT_EQ(readSavedProfileString(first, "A", "k").value, "through one");
    EXPECT_EQ(readSavedProfileString(first, "A", "other").value, "through two")
        << "the journal in the first folder is not applied over the later save";
    EXPECT_FALSE(std::filesystem::exists(dir / "one" / ".tarvenor.cfg.tarvenor-journal"));
}

// Someone who may only read the settings file takes every lock they can. Reads go on at once
// and read right, and saves go on after a short wait: only a save can hold up a read or a save.
TEST(SharedSettings, OnlyASaveCanHoldUpAReadOrASave)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "needs root to act as other users";
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "saved in place" : "saved by rename");
        TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        const auto file = dir / "tarvenor.cfg";
        makeSettings(file, 0, 0, 0644);
        if (linked)
            std::filesystem::create_hard_link(file, dir / "twin.cfg");
        {
            const LocksHeldBy reader(kNobody, file, true);
            EXPECT_EQ(readSavedProfileString(file, "A", "k").value, "1");
            const ProfileWrite write = writeProfileString(file, "A", "k", "2");
            EXPECT_TRUE(write.stored) << write.failure;
            EXPECT_EQ(readSavedProfileString(file, "A", "k").value, "2");
            EXPECT_TRUE(writeProfileString(file, "A", "k", "3").stored);
        }
        EXPECT_EQ(readProfileString(file, "A", "k").value, "3");
        {
            const LocksHeldBy flocks(kNobody, file, false);
            EXPECT_TRUE(writeProfileString(file, "A", "k", "4").stored)
                << "the folder's and the file's flock hold up nothing";
            EXPECT_EQ(readSavedProfileString(file, "A", "k").value, "4");
        }
    }
}
