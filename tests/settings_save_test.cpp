// What a save does to the file on disk: links, owners, folders, leftovers and unchanged content.
#include "profile_file.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvenor;
using tarvenor::test::asUnprivilegedUser;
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
        const auto folder = dir / "f";
        std::filesystem::remove_all(folder);
        writeFile(folder / "tarvenor.cfg", "[Video]\r\nhws=1\r\n");
        ::chmod(folder.c_str(), c.dirMode);
        ASSERT_EQ(::chown((folder / "tarvenor.cfg").c_str(), kOtherUser, c.group), 0);
        ::chmod((folder / "tarvenor.cfg").c_str(), 0666);
        auto save = [&] {
            return writeProfileString(folder / "tarvenor.cfg", "Video", "hws", "0").stored;
        };
        if (c.asNobody)
            ASSERT_EQ(asUnprivilegedUser([&] { return save() ? 0 : 1; }), 0) << c.name;
        else
            ASSERT_TRUE(save()) << c.name;
        const struct stat st = statOf(folder / "tarvenor.cfg");
        EXPECT_EQ(st.st_uid, kOtherUser) << c.name;
        EXPECT_EQ(st.st_gid, c.group) << c.name;
        EXPECT_EQ(st.st_mode & 07777, 0666u) << c.name;
        EXPECT_EQ(readFile(folder / "tarvenor.cfg"), "[Video]\r\nhws=0\r\n") << c.name;
        EXPECT_EQ(entriesIn(folder), 1u) << c.name << ": no temporary file is left";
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
    TempDir dir;
    const auto file = dir / "tarvenor.cfg";
    writeFile(file, "[A]\r\nk=1\r\n");
    auto age = [](const std::filesystem::path& p, int seconds) {
        const timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
    };
    struct Leftover {
        const char* name;
        int ageSeconds;
        bool removed;
    };
    const Leftover leftovers[] = {
        {".tarvenor.cfg.Ab3xY9", 3600, true},   {".tarvenor.cfg.q1W2e3", 120, true},
        {".tarvenor.cfg.fresh1", 0, false}, // may belong to a save under way
        {".tarvenor.cfg.toolong", 3600, false}, {".tarvenor.cfg.ab-cd_", 3600, false},
        {".other.cfg.Ab3xY9", 3600, false},     {"tarvenor.cfg.Ab3xY9", 3600, false},
    };
    for (const Leftover& l : leftovers) {
        writeFile(dir / l.name, "x");
        age(dir / l.name, l.ageSeconds);
    }
    std::filesystem::create_directory(dir / ".tarvenor.cfg.Dir123");
    age(dir / ".tarvenor.cfg.Dir123", 3600);
    std::filesystem::create_symlink(file, dir / ".tarvenor.cfg.Lnk123");
    age(dir / ".tarvenor.cfg.Lnk123", 3600);

    ASSERT_TRUE(writeProfileString(file, "A", "k", "2").stored);
    for (const Leftover& l : leftovers)
        EXPECT_EQ(!std::filesystem::exists(dir / l.name), l.removed) << l.name;
    EXPECT_TRUE(std::filesystem::is_directory(dir / ".tarvenor.cfg.Dir123"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / ".tarvenor.cfg.Lnk123"));
    EXPECT_EQ(readFile(file), "[A]\r\nk=2\r\n");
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
    const ProfileWrite write = writeProfileString(mountPoint / "tarvenor.cfg", "A", "k", "2");
    ::umount2(mountPoint.c_str(), MNT_DETACH);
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
    };
    for (const Case& c : cases) {
        writeFile(file, utf16("[General]\r\nlanguage=x\r\nddraw=1\r\n"));
        ASSERT_TRUE(writeProfileString(file, "General", "language", c.value).stored) << c.name;
        EXPECT_EQ(readProfileString(file, "General", "language").value, c.value) << c.name;
        EXPECT_EQ(readProfileString(file, "General", "ddraw").value, "1") << c.name;
        EXPECT_TRUE(readFile(file).starts_with("\xFF\xFE")) << c.name;
    }
    // A UTF-8 value is stored as its characters, as any editor shows them.
    writeFile(file, utf16("[A]\r\n"));
    ASSERT_TRUE(writeProfileString(file, "A", "k", "\xC3\xA7").stored);
    EXPECT_EQ(readFile(file), utf16("[A]\r\nk=") + std::string("\xE7\0\r\0\n\0", 6));
}
