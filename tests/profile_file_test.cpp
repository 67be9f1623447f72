/*
 * Tests for readProfileString and writeProfileString, which read and write one key of a sectioned
 * settings file. A read returns a count, a value and a failure text. Missing things read as empty
 * with a count of 0, and only a file that cannot be read gives a negative count. A write returns
 * whether it stored and, if not, a failure text naming the file. The write tests check the exact
 * bytes written, the CRLF line ends, that UTF-16 encoding and permission bits are kept, that no
 * temporary file is left, and that a writer killed mid-write leaves the old file or the new one
 * whole.
 */
#include "fifo_deadline.h"
#include "platform/saves/profile_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarvenor;
using tarvenor::test::FifoDeadline;
using tarvenor::test::readFile;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;

namespace {

// Root passes file permission checks, so a file set to mode 0 would still read; the locked-file
// case below is skipped under root.
bool runningAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace

TEST(ProfileRead, MissingThingsReadAsEmptyWithCountZero)
{
    TempDir dir;
    // The file holds a key with a value and one with an empty value, so each case below misses by
    // exactly one thing.
    writeFile(dir / "a.cfg", "[General]\nddraw=1\nempty=\n");
    std::filesystem::create_directory(dir / "dir.cfg");
    struct Case {
        const char* name;
        std::filesystem::path file;
        const char* section;
        const char* key;
    };
    // None of these are failures: a missing file, directory, section or key and an empty value all
    // give count 0 and "", unlike the negative count of an unreadable file.
    for (const Case& c : {Case{"missing file", dir / "none.cfg", "General", "ddraw"},
                          Case{"missing section", dir / "a.cfg", "Video", "ddraw"},
                          Case{"missing key", dir / "a.cfg", "General", "sound"},
                          Case{"empty value", dir / "a.cfg", "General", "empty"},
                          Case{"path is a directory", dir / "dir.cfg", "General", "ddraw"},
                          Case{"missing directory", dir / "no" / "a.cfg", "General", "ddraw"}}) {
        SCOPED_TRACE(c.name);
        const ProfileRead read = readProfileString(c.file, c.section, c.key);
        EXPECT_EQ(read.count, 0);
        EXPECT_EQ(read.value, "");
    }
}

TEST(ProfileRead, CutsLongValuesToSeventyNineCharacters)
{
    TempDir dir;
    // One three-byte UTF-8 character, so the 100 copies below make 300 bytes.
    const std::string euro = "\xE2\x82\xAC";
    std::string euros;
    for (int i = 0; i < 100; ++i)
        euros += euro;
    struct Case {
        const char* name;
        std::string stored;
        std::string read;
        int count;
    };
    // The limit is 79 characters when the text is UTF-8: 100 three-byte characters read back as
    // the first 237 bytes with count 79. Bytes that are not UTF-8 are counted one each, so 100
    // high bytes give 79 bytes.
    const std::vector<Case> cases{
        {"100 characters", std::string(100, 'x'), std::string(79, 'x'), 79},
        {"exactly 79", std::string(79, 'y'), std::string(79, 'y'), 79},
        {"78 stays", std::string(78, 'z'), std::string(78, 'z'), 78},
        {"UTF-8 is cut between characters", euros, euros.substr(0, 79 * euro.size()), 79},
        {"8-bit text counts bytes", std::string(100, '\xE9'), std::string(79, '\xE9'), 79},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "a.cfg", "[A]\nk=" + c.stored + "\n");
        const ProfileRead read = readProfileString(dir / "a.cfg", "A", "k");
        EXPECT_EQ(read.value, c.read);
        EXPECT_EQ(read.count, c.count);
    }
}

TEST(ProfileRead, HostileFilesGiveAClearResult)
{
    TempDir dir;
    std::mt19937 rng(7);
    // 64 KiB of random bytes from a fixed seed, so a failing run repeats exactly.
    std::string garbage(1 << 16, '\0');
    for (char& b : garbage)
        b = static_cast<char>(rng());
    struct Case {
        const char* name;
        std::string bytes;
    };
    // These inputs pass as long as the call returns a count between 0 and kProfileValueLimit; the
    // value itself is not checked.
    const std::vector<Case> cases{
        {"binary garbage", garbage},
        {"NUL bytes", std::string(4096, '\0')},
        {"a single 10 MB line", "[A]\nk=" + std::string(10 * 1024 * 1024, 'v')},
        {"10 MB of brackets", std::string(10 * 1024 * 1024, '[')},
        {"UTF-16 mark alone", "\xFF\xFE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "h.cfg", c.bytes);
        const ProfileRead read = readProfileString(dir / "h.cfg", "A", "k");
        EXPECT_GE(read.count, 0);
        EXPECT_LE(read.count, kProfileValueLimit);
    }
}

TEST(ProfileRead, UnreadableFilesAreANegativeCount)
{
    TempDir dir;
    // A FIFO with no writer is a file that can block a reader; the deadline must not have passed
    // after the read, so the read has to give up within two seconds and report a negative count.
    ASSERT_EQ(::mkfifo((dir / "fifo.cfg").c_str(), 0644), 0);
    {
        FifoDeadline deadline(dir / "fifo.cfg", std::chrono::seconds(2));
        EXPECT_LT(readProfileString(dir / "fifo.cfg", "A", "k").count, 0);
        EXPECT_FALSE(deadline.passed()) << "a FIFO must not hang";
    }
    // Mode 0 removes every permission bit, so this read fails unless the process runs as root.
    if (!runningAsRoot()) {
        writeFile(dir / "locked.cfg", "[A]\nk=v\n");
        ::chmod((dir / "locked.cfg").c_str(), 0);
        const ProfileRead read = readProfileString(dir / "locked.cfg", "A", "k");
        EXPECT_LT(read.count, 0);
        // The failure text must contain the file's name so a player can see which file failed.
        EXPECT_NE(read.failure.find("locked.cfg"), std::string::npos);
    }
}

TEST(ProfileWrite, CreatesReplacesAndKeepsOtherKeys)
{
    TempDir dir;
    const auto file = dir / "s.cfg";
    ASSERT_TRUE(writeProfileString(file, "General", "ddraw", "1").stored);
    ASSERT_TRUE(writeProfileString(file, "General", "sound", "0").stored);
    ASSERT_TRUE(writeProfileString(file, "Video", "hws", "1").stored);
    ASSERT_TRUE(writeProfileString(file, "General", "ddraw", "0").stored);
    // Sections stay in the order they were first written and keys in the order they were added.
    // Replacing ddraw keeps its place before sound, and every line the writer makes ends in CRLF.
    EXPECT_EQ(readFile(file), "[General]\r\nddraw=0\r\nsound=0\r\n[Video]\r\nhws=1\r\n");
}

TEST(ProfileWrite, KeepsEncodingAndPermissions)
{
    TempDir dir;
    const auto file = dir / "u.cfg";
    // The length 12 is given explicitly because the literal holds NULs. The bytes are the UTF-16
    // mark followed by "[A]" and CRLF in two-byte little-endian units.
    writeFile(file, std::string("\xFF\xFE[\0A\0]\0\r\0\n\0", 12));
    ::chmod(file.c_str(), 0640);
    // The value is passed as two bytes of UTF-8. It must be stored in the file's own encoding and
    // read back as the same UTF-8.
    ASSERT_TRUE(writeProfileString(file, "A", "k", "\xC3\xA9").stored);
    // 22 bytes: the first 12, then "k", "=", the value, CR and LF as five two-byte units, all
    // after the section that was already there.
    EXPECT_EQ(readFile(file), std::string("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\xE9\0\r\0\n\0", 22));
    struct stat st {};
    ::stat(file.c_str(), &st);
    // The rewritten file must keep the 0640 mode set above rather than take a default mode.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(readProfileString(file, "A", "k").value, "\xC3\xA9");
}

TEST(ProfileWrite, FailuresLeaveTheFileAsItWasAndSaySo)
{
    TempDir dir;
    const auto file = dir / "s.cfg";
    // Written with bare LF line ends; every failure below must leave these exact bytes, not even
    // rewriting them with CRLF.
    writeFile(file, "[A]\nk=1\n");
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::string value;
        mode_t mode;
    };
    std::filesystem::create_directory(dir / "d.cfg");
    // A line break or NUL in the value is refused before the file is touched; the last two cases
    // fail on the file system instead.
    for (const Case& c : {Case{"line break refused", file, "a\nb", 0644},
                          Case{"NUL refused", file, std::string("a\0b", 3), 0644},
                          Case{"read-only file", file, "2", 0444},
                          Case{"path is a directory", dir / "d.cfg", "2", 0644}}) {
        SCOPED_TRACE(c.name);
        ::chmod(file.c_str(), c.mode);
        const ProfileWrite write = writeProfileString(c.file, "A", "k", c.value);
        EXPECT_FALSE(write.stored);
        // Each failure text names the file asked for, including the directory in the last case.
        EXPECT_NE(write.failure.find(c.file.filename().string()), std::string::npos);
        ::chmod(file.c_str(), 0644);
        EXPECT_EQ(readFile(file), "[A]\nk=1\n");
    }
    // Exactly s.cfg and d.cfg may remain, so a temporary file left by any failed write would make
    // the count 3.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
        << "no temporary file is left behind";
}

// A writer killed at any moment leaves either the old or the new file, never a broken one.
TEST(ProfileWrite, SurvivesBeingKilledMidWrite)
{
    TempDir dir;
    const auto file = dir / "s.cfg";
    // A 20000-byte value makes every rewrite long, widening the window in which a kill lands
    // mid-write.
    const std::string padding(20000, 'p');
    ASSERT_TRUE(writeProfileString(file, "Keep", "other", "intact").stored);
    ASSERT_TRUE(writeProfileString(file, "Keep", "padding", padding).stored);
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    // Each of the 40 rounds kills the writer after a random 0 to 3000 microseconds.
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child rewrites hws in an endless loop, alternating 0 and 1, and only SIGKILL ends
        // it, so it never returns into the test runner.
        if (child == 0) {
            for (int i = 0;; ++i)
                writeProfileString(file, "Video", "hws", (i % 2) ? "1" : "0");
        }
        ::usleep(static_cast<useconds_t>(delayUs(rng)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        EXPECT_EQ(readProfileString(file, "Keep", "other").value, "intact") << "round " << round;
        const std::string hws = readProfileString(file, "Video", "hws").value;
        // An empty value is allowed because the child may be killed before its first write
        // completes.
        EXPECT_TRUE(hws == "" || hws == "0" || hws == "1") << "round " << round;
        const std::string content = readFile(file);
        // A file cut short would lose its final CRLF or part of the padding; both are checked on
        // every round.
        EXPECT_TRUE(content.ends_with("\r\n")) << "round " << round;
        EXPECT_NE(content.find(padding), std::string::npos) << "round " << round;
    }
}
