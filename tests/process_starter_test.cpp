/*
 * Tests how the launcher finds, classifies, starts and later ends the emulator program. Search and
 * classification come first (programSearchPlaces, classifyProgram), then invocationFor builds the
 * command line for a native or a Windows program, and DetachedProcessStarter::start runs it in its
 * own folder, process group and log; endWhatIsLeftOfGame and signalMarkedProcesses cover ending a
 * game after a quit. Most tests write small shell scripts named cps2mame.exe that record their
 * words, folder or descriptors into a records folder, and poll that folder because the started
 * program runs detached from the test. PATH and the current folder are process-wide, so scoped
 * helpers set them and put them back.
 */
#include "platform/processes/firm_end.h"
#include "platform/processes/game_mark.h"
#include "platform/processes/process_starter.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tarvenor;
using tarvenor::test::asUnprivilegedUser;
using tarvenor::test::readFile;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;

namespace {

// A stand-in emulator: records its arguments NUL-separated, and its open descriptors, one file
// per run.
void installStandIn(const std::filesystem::path& dir, const std::filesystem::path& records)
{
    // The arguments go first to tmp.<pid> and are then renamed to args.<pid>, so waitForRuns,
    // which reads only args. files, never sees one half-written; the descriptor listing is written
    // before either, so it exists once args.<pid> does.
    writeFile(dir / "cps2mame.exe", "#!/bin/sh\n"
                                    "/bin/ls -l /proc/$$/fd > '"
                                        + records.string()
                                        + "/fds.'$$\n"
                                          "printf '%s\\0' \"$@\" > '"
                                        + records.string()
                                        + "/tmp.'$$\n"
                                          "/bin/mv '"
                                        + records.string() + "/tmp.'$$ '" + records.string()
                                        + "/args.'$$\n");
    ::chmod((dir / "cps2mame.exe").c_str(), 0755);
}

// Polls up to 500 times, 10 ms apart (about 5 seconds), rereading every args. file each round, and
// returns what it found even when that is fewer than count, so callers assert on the size. With
// count 0 the first scan already passes the check, which lets a caller see that nothing has run.
std::vector<std::string> waitForRuns(const std::filesystem::path& records, std::size_t count)
{
    std::vector<std::string> runs;
    for (int tries = 0; tries < 500; ++tries) {
        runs.clear();
        for (const auto& entry : std::filesystem::directory_iterator(records)) {
            if (entry.path().filename().string().starts_with("args."))
                runs.push_back(readFile(entry.path()));
        }
        if (runs.size() >= count)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return runs;
}

// Each word is followed by a NUL, matching the printf '%s\0' output of the recording scripts:
// {"a", "b"} gives "a\0b\0", and no words give an empty string.
std::string joinedWithNul(const std::vector<std::string>& words)
{
    std::string joined;
    for (const std::string& word : words)
        joined += word + '\0';
    return joined;
}

// Sets PATH for its lifetime and sets it back on destruction; when PATH was unset, m_old stays
// empty and PATH is left set to the empty string afterwards.
class EnvironmentPath {
public:
    explicit EnvironmentPath(const std::string& value)
    {
        if (const char* old = ::getenv("PATH"))
            m_old = old;
        ::setenv("PATH", value.c_str(), 1);
    }
    ~EnvironmentPath() { ::setenv("PATH", m_old.c_str(), 1); }

private:
    std::string m_old;
};

/// True once pid no longer exists; a zombie still does, so this also proves it was reaped.
bool waitUntilGone(pid_t pid)
{
    // kill with signal 0 sends nothing and only tests for the process; ESRCH means no such pid is
    // left, while EPERM would mean one still exists, so only ESRCH counts. Up to 500 tries, 10 ms
    // apart.
    for (int tries = 0; tries < 500; ++tries) {
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

// The words carry command substitution, a separator and backticks: passed through a shell they
// would create the marker file, so its absence, with each recorded run equal to the words joined
// by NUL, shows they reached the program unchanged. Starting twice checks that every start is
// recorded and reaped.
TEST(DetachedProcessStarter, PassesEveryWordAsPlainTextWithoutAShell)
{
    TempDir program;
    TempDir records;
    installStandIn(program.path(), records.path());
    const std::string marker = (records / "pwned").string();
    const Command command{"cps2mame.exe",
                          {"ssf2", "-joystick", "$(touch " + marker + ")", "1;touch", marker,
                           "`id`", "\xC3\xA9", "-max"}};
    // A descriptor left open by mistake must not reach the emulator.
    const int leaked = ::open((records / "leak-marker").c_str(), O_CREAT | O_WRONLY, 0644);
    // Opened without O_CLOEXEC, so it stays open across exec unless the starter closes it itself;
    // the fds. listings below must not name its target.
    ASSERT_GE(leaked, 0);

    DetachedProcessStarter starter(program.path());
    const StartResult first = starter.start(command);
    const StartResult second = starter.start(command);
    ::close(leaked);
    ASSERT_TRUE(first.started) << first.failure;
    ASSERT_TRUE(second.started) << second.failure;

    const std::vector<std::string> runs = waitForRuns(records.path(), 2);
    ASSERT_EQ(runs.size(), 2u);
    for (const std::string& run : runs)
        EXPECT_EQ(run, joinedWithNul(command.arguments));
    EXPECT_FALSE(std::filesystem::exists(marker));
    for (const auto& entry : std::filesystem::directory_iterator(records.path())) {
        if (entry.path().filename().string().starts_with("fds.")) {
            // ls -l on /proc/<pid>/fd shows each descriptor's target, so leak-marker appears only
            // if the leaked descriptor was inherited.
            EXPECT_EQ(readFile(entry.path()).find("leak-marker"), std::string::npos);
        }
    }
    // Both runs have ended and been reaped: the launcher keeps no zombie.
    for (const StartResult& result : {first, second})
        EXPECT_TRUE(waitUntilGone(result.pid)) << result.pid;
}

// The current folder holds a runnable copy throughout, and the program folder none except in the
// middle block. In the last block PATH offers only entries meaning the current folder, so a
// failure there shows that folder is never searched, and its message must name the program and the
// program folder.
TEST(DetachedProcessStarter, LooksInTheProgramDirectoryThenPathButNeverTheCurrentDirectory)
{
    TempDir program;
    TempDir onPath;
    TempDir current;
    TempDir records;
    installStandIn(onPath.path(), records.path());
    installStandIn(current.path(), records.path());
    const auto oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(current.path());

    {
        // PATH starts with an empty entry, "." and "relative", each meaning or depending on the
        // current folder, before onPath; exactly one run must follow.
        EnvironmentPath path(":.:relative:" + onPath.path().string());
        const StartResult viaPath =
            DetachedProcessStarter(program.path()).start({"cps2mame.exe", {"a"}});
        EXPECT_TRUE(viaPath.started) << viaPath.failure;
        EXPECT_EQ(waitForRuns(records.path(), 1).size(), 1u);
    }
    {
        // Unusable candidates earlier in the search do not hide a runnable one later on PATH.
        TempDir blockers;
        // Both earlier candidates fail: the program folder's copy has no execute bit and the first
        // PATH entry holds a directory of that name; records is emptied so the count that follows
        // reflects only this start.
        writeFile(program / "cps2mame.exe", "#!/bin/sh\n");
        ::chmod((program / "cps2mame.exe").c_str(), 0644);
        std::filesystem::create_directory(blockers / "cps2mame.exe");
        std::filesystem::remove_all(records.path());
        std::filesystem::create_directory(records.path());
        EnvironmentPath path(blockers.path().string() + ":" + onPath.path().string());
        const StartResult later =
            DetachedProcessStarter(program.path()).start({"cps2mame.exe", {"b"}});
        EXPECT_TRUE(later.started) << later.failure;
        EXPECT_EQ(waitForRuns(records.path(), 1).size(), 1u);
        // Removed again so the last block finds nothing in the program folder.
        std::filesystem::remove(program / "cps2mame.exe");
    }
    {
        EnvironmentPath path(":.");
        const StartResult notFound =
            DetachedProcessStarter(program.path()).start({"cps2mame.exe", {}});
        EXPECT_FALSE(notFound.started);
        EXPECT_NE(notFound.failure.find("cps2mame.exe"), std::string::npos);
        EXPECT_NE(notFound.failure.find("not found"), std::string::npos);
        EXPECT_NE(notFound.failure.find(program.path().string()), std::string::npos);
    }
    std::filesystem::current_path(oldCwd);
}

// Each failing file is tried with and without a copy of the log keeper in the program folder, and
// PATH is emptied so only that folder is searched. The failure must give its reason, and no
// emulator.log may be left, on either route.
TEST(DetachedProcessStarter, ExplainsFilesThatCannotBeRun)
{
    for (const bool keeper : {false, true}) {
        SCOPED_TRACE(keeper ? "through the log keeper" : "straight");
        TempDir program;
        if (keeper)
            std::filesystem::copy_file(TARVENOR_LOG_KEEPER, program / "tarvenor-log-keeper");
        EnvironmentPath path("");
        struct Case {
            const char* name;
            std::string content;
            mode_t mode;
            const char* reason;
        };
        for (const Case& c :
             {Case{"no execute bit", "#!/bin/sh\n", 0644, "not executable"},
              Case{"not a program", "\x01\x02garbage", 0755, "refused"},
              Case{"missing interpreter", "#!/nonexistent/sh\n", 0755, "refused"}}) {
            SCOPED_TRACE(c.name);
            writeFile(program / "cps2mame.exe", c.content);
            ::chmod((program / "cps2mame.exe").c_str(), c.mode);
            const StartResult result =
                DetachedProcessStarter(program.path()).start({"cps2mame.exe", {}});
            EXPECT_FALSE(result.started);
            EXPECT_NE(result.failure.find(c.reason), std::string::npos) << result.failure;
            EXPECT_FALSE(std::filesystem::exists(program / "emulator.log"))
                << "a start that failed leaves no log";
        }
    }
}

// The program folder comes first, then PATH in order; the empty entry between the two colons, "."
// and the relative "bin" are dropped, and "/opt/x/" keeps its trailing slash. A null PATH yields
// the program folder alone.
TEST(ProgramSearchPlaces, SkipsEntriesThatMeanTheCurrentDirectory)
{
    const auto places = programSearchPlaces("/prog", "/usr/bin::.:bin:/opt/x/");
    const std::vector<std::filesystem::path> expected{"/prog", "/usr/bin", "/opt/x/"};
    EXPECT_EQ(places, expected);
    EXPECT_EQ(programSearchPlaces("/prog", nullptr), std::vector<std::filesystem::path>{"/prog"});
}

namespace {

/// The first bytes of a Windows program for machine: a DOS header whose e_lfanew (0x3C) points
/// at the PE signature and the machine field, at 0x40.
std::string peHeader(std::uint16_t machine)
{
    // 8 bytes plus 56 zeros make 64, so the signature appended next starts at 0x40, the offset
    // written at 0x3C; the machine follows low byte first, and 58 more zeros bring the total to
    // 128 bytes.
    std::string bytes = std::string("MZ\x90\0\3\0\0\0", 8) + std::string(56, '\0');
    bytes[0x3C] = 0x40;
    bytes += std::string("PE\0\0", 4);
    bytes += static_cast<char>(machine & 0xFF);
    bytes += static_cast<char>(machine >> 8);
    return bytes + std::string(58, '\0');
}

// The machine loop at the end of the next test pairs 0x8664 with WindowsMachine::Amd64 and 0x014C
// with WindowsMachine::I386.
const std::string kPeHeader = peHeader(0x8664);
const std::string kPe32Header = peHeader(0x014C);

} // namespace

TEST(ClassifyProgram, TellsWindowsProgramsFromNativeOnesAndRefusesTheRest)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        ProgramKind kind;
        const char* reason;
    };
    auto file = [](std::string bytes, mode_t mode) {
        return [bytes, mode](const std::filesystem::path& p) {
            writeFile(p, bytes);
            ::chmod(p.c_str(), mode);
        };
    };
    // A file with a valid PE signature is Windows whatever its mode, and a symlink to one counts
    // as its target; other regular files are Native only with the run bit. The first 66 bytes of
    // kPeHeader hold the 64-byte header and just "PE", so the offset at 0x3C points at a signature
    // cut short. An empty reason matches any text, since find("") is always 0.
    const Case cases[] = {
        {"MZ without a PE signature", file("MZ", 0644), ProgramKind::Unusable, "not executable"},
        {"MZ without a PE signature, with run bit", file("MZ#!x" + std::string(80, ' '), 0755),
         ProgramKind::Native, ""},
        {"MZ pointing past its end", file(kPeHeader.substr(0, 66), 0644), ProgramKind::Unusable,
         "not executable"},
        {"M but not MZ", file("MX\x90\0", 0644), ProgramKind::Unusable, "not executable"},
        {"PE without run bit", file(kPeHeader, 0644), ProgramKind::Windows, ""},
        {"32-bit PE", file(kPe32Header, 0644), ProgramKind::Windows, ""},
        {"PE with run bit", file(kPeHeader, 0755), ProgramKind::Windows, ""},
        {"ELF program",
         file("\x7f"
              "ELF\2\1\1",
              0755),
         ProgramKind::Native, ""},
        {"script", file("#!/bin/sh\n", 0755), ProgramKind::Native, ""},
        {"empty with run bit", file("", 0755), ProgramKind::Native, ""},
        {"empty", file("", 0644), ProgramKind::Unusable, "not executable"},
        {"not a PE, no run bit", file("#!/bin/sh\n", 0644), ProgramKind::Unusable,
         "not executable"},
        {"directory", [](const auto& p) { std::filesystem::create_directory(p); },
         ProgramKind::Unusable, "directory"},
        {"FIFO", [](const auto& p) { ::mkfifo(p.c_str(), 0666); }, ProgramKind::Unusable,
         "not a regular file"},
        {"symlink to a PE",
         [&](const auto& p) {
             writeFile(dir / "real.exe", kPeHeader);
             std::filesystem::create_symlink(dir / "real.exe", p);
         },
         ProgramKind::Windows, ""},
        {"missing", [](const auto&) {}, ProgramKind::Unusable, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir / "cps2mame.exe";
        // Clears what the previous case made, so each case builds its own file; remove on a
        // missing path just returns false, and the empty directory is removed too.
        std::filesystem::remove(path);
        c.make(path);
        const ProgramFile result = classifyProgram(path);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
    }
    // The machine field tells a 32-bit program, which needs Wine's 32-bit part.
    for (const auto& [header, machine] : {std::pair{kPe32Header, WindowsMachine::I386},
                                          std::pair{kPeHeader, WindowsMachine::Amd64}}) {
        writeFile(dir / "machine.exe", header);
        EXPECT_EQ(classifyProgram(dir / "machine.exe").machine, machine);
    }
}

TEST(ClassifyProgram, AFileThePlayerCannotReadIsJudgedByItsRunBit)
{
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    // The modes depend on the effective user: for a non-root owner, modes 0 and 0111 already
    // forbid reading, while root reads its own files anyway, so as root the file keeps owner
    // rights (0600, 0711) and only other users lose them.
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        std::filesystem::path source; ///< copied into place; empty: a PE header
        mode_t mode;
        ProgramKind kind;
        const char* reason;
    };
    const Case cases[] = {
        {"an unreadable PE",
         {},
         static_cast<mode_t>(root ? 0600 : 0),
         ProgramKind::Unusable,
         "Permission denied"},
        {"an execute-only program", "/bin/true", static_cast<mode_t>(root ? 0711 : 0111),
         ProgramKind::Native, ""},
    };
    const std::filesystem::path path = dir / "cps2mame.exe";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        if (c.source.empty())
            writeFile(path, kPeHeader);
        else
            std::filesystem::copy_file(c.source, path);
        ::chmod(path.c_str(), c.mode);
        // The lambda reports through its return value, 1 for a wrong kind or reason and 2 for a
        // failed start. The execute-only file cannot be read for a header, so it must still be
        // judged Native by its run bit and then actually start.
        const int answer = asUnprivilegedUser([&] {
            const ProgramFile result = classifyProgram(path);
            if (result.kind != c.kind || result.reason.find(c.reason) == std::string::npos)
                return 1;
            if (c.kind == ProgramKind::Native) {
                EnvironmentPath noPath("");
                if (!DetachedProcessStarter(dir.path()).start({"cps2mame.exe", {}}).started)
                    return 2;
            }
            return 0;
        });
        EXPECT_EQ(answer, 0);
    }
}

// A native program runs by its found path with the command's own name as argv[0]; a Windows one
// runs through the given Wine path with argv[0] "wine", and start /b /wait /max /unix ahead of the
// program's Unix path and words. Both run in the folder the program was found in.
TEST(InvocationFor, RunsNativeProgramsDirectlyAndWindowsOnesMaximizedThroughWine)
{
    const Command command{"cps2mame.exe", {"ssf2", "-nohws", "-max"}};
    const Invocation native =
        invocationFor(command, "/games/cps2/cps2mame.exe", ProgramKind::Native, {});
    EXPECT_EQ(native.executable, "/games/cps2/cps2mame.exe");
    EXPECT_EQ(native.argv, (std::vector<std::string>{"cps2mame.exe", "ssf2", "-nohws", "-max"}));
    EXPECT_EQ(native.workingDir, "/games/cps2");

    const Invocation windows =
        invocationFor(command, "/games/cps2/cps2mame.exe", ProgramKind::Windows, "/usr/bin/wine");
    EXPECT_EQ(windows.executable, "/usr/bin/wine");
    EXPECT_EQ(windows.argv,
              (std::vector<std::string>{"wine", "start", "/b", "/wait", "/max", "/unix",
                                        "/games/cps2/cps2mame.exe", "ssf2", "-nohws", "-max"}));
    EXPECT_EQ(windows.workingDir, "/games/cps2");
    EXPECT_TRUE(native.environment.empty()) << "a native program gets the launcher's own";

    // Wine's fixme lines are left out of the log, unless the player asked for Wine's own.
    EXPECT_EQ(
        invocationFor(command, "/g/cps2mame.exe", ProgramKind::Windows, "/usr/bin/wine", false)
            .environment,
        std::vector<std::string>{"WINEDEBUG=fixme-all"});
    EXPECT_TRUE(
        invocationFor(command, "/g/cps2mame.exe", ProgramKind::Windows, "/usr/bin/wine", true)
            .environment.empty());
}

namespace {

/// A stand-in that records its current folder (and, when asked, its WINEDEBUG) and its words,
/// NUL-separated, into records.
void installRecorder(const std::filesystem::path& file, const std::filesystem::path& records,
                     bool withWineDebug = false)
{
    // Writes into cwd.tmp the folder it runs in, optionally WINEDEBUG (or "unset" when absent),
    // then its words NUL-separated, and renames the whole to args.<pid> for waitForRuns. "$@"
    // leaves out argv[0], so the recorded words start after it.
    writeFile(file, "#!/bin/sh\npwd > '" + records.string() + "/cwd.tmp'\n"
                        + (withWineDebug ? "echo \"${WINEDEBUG-unset}\" >> '" + records.string()
                                               + "/cwd.tmp'\n"
                                         : std::string())
                        + "printf '%s\\0' \"$@\" >> '" + records.string() + "/cwd.tmp'\n/bin/mv '"
                        + records.string() + "/cwd.tmp' '" + records.string() + "/args.'$$\n");
    ::chmod(file.c_str(), 0755);
}

// Changes the process's current folder for its lifetime and changes it back on destruction.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& dir)
        : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~CurrentDirectory() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

} // namespace

// The test runs from an unrelated folder, so each recorded pwd equal to the program folder shows
// that the starter changes there itself. Each expected record is the folder line, the WINEDEBUG
// line and the NUL-joined words; a Windows program's words begin with start, not with the Wine
// name, which the recorder leaves out.
TEST(DetachedProcessStarter, StartsEitherKindInTheFolderWhereItWasFound)
{
    TempDir program;
    TempDir wineDir;
    TempDir elsewhere;
    TempDir records;
    // Only wineDir is on PATH, so Wine can be found there and nowhere else.
    EnvironmentPath path(wineDir.path().string());
    CurrentDirectory cwd(elsewhere.path());
    struct Case {
        const char* name;
        std::string content;
        mode_t mode;
        std::string expected;
        const char* wine = "wine";
    };
    const std::string exe = (program / "cps2mame.exe").string();
    // Wine is told to leave its fixme lines out; a native program gets the environment as it is.
    ::unsetenv("WINEDEBUG");
    const std::string folder = program.path().string() + "\n";
    const std::string quietWine = folder + "fixme-all\n";
    const Case cases[] = {
        {"Windows program without run bit", kPeHeader, 0644,
         quietWine + joinedWithNul({"start", "/b", "/wait", "/max", "/unix", exe, "ssf2", "-max"})},
        {"native program", "", 0755, folder + "unset\n" + joinedWithNul({"ssf2", "-max"})},
        {"Windows program on a system with only wine64", kPeHeader, 0644,
         quietWine + joinedWithNul({"start", "/b", "/wait", "/max", "/unix", exe, "ssf2", "-max"}),
         "wine64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(records.path());
        std::filesystem::create_directory(records.path());
        // wineDir is emptied each round so only this case's Wine name exists, and the last case
        // finds no file called wine at all.
        std::filesystem::remove_all(wineDir.path());
        std::filesystem::create_directory(wineDir.path());
        installRecorder(wineDir / c.wine, records.path(), true);
        // Empty content means the program itself is a recorder, which records "unset" because
        // WINEDEBUG was removed before the loop and a native start adds none.
        if (c.content.empty())
            installRecorder(program / "cps2mame.exe", records.path(), true);
        else
            writeFile(program / "cps2mame.exe", c.content);
        ::chmod(exe.c_str(), c.mode);
        const StartResult result =
            DetachedProcessStarter(program.path()).start({"cps2mame.exe", {"ssf2", "-max"}});
        ASSERT_TRUE(result.started) << result.failure;
        const std::vector<std::string> runs = waitForRuns(records.path(), 1);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0], c.expected);
        EXPECT_TRUE(waitUntilGone(result.pid));
    }
}

// A 32-bit program needs, besides Wine, the loader whose path is given to the starter; elf32 and
// elf64 give the loader's first bytes. Without Wine the plain instructions are given even for a
// 32-bit program; with Wine but no loader, or only elf64, the 32-bit ones. PATH also lists "." and
// "relative", which must not count as Wine.
TEST(DetachedProcessStarter, SaysHowToGetWineWhenAWindowsProgramHasNone)
{
    TempDir program;
    TempDir wineDir;
    TempDir records;
    struct Case {
        const char* name;
        std::string header;
        bool wine;
        std::string loader; ///< the 32-bit loader's first bytes; "" when there is none
        std::vector<const char*> says;
    };
    const std::string elf32 = "\x7f"
                              "ELF\x01";
    const std::string elf64 = "\x7f"
                              "ELF\x02";
    const std::vector<const char*> getWine{"cps2mame.exe", "Windows program", "Wine",
                                           "apt install wine"};
    const std::vector<const char*> getWine32{"cps2mame.exe", "32-bit Windows program",
                                             "dpkg --add-architecture i386", "apt update",
                                             "apt install wine32:i386"};
    const Case cases[] = {
        {"no Wine", kPeHeader, false, "", getWine},
        {"no Wine for a 32-bit program", kPe32Header, false, elf32, getWine},
        {"a 32-bit program, Wine without its 32-bit part", kPe32Header, true, "", getWine32},
        {"a 32-bit program, only a 64-bit loader", kPe32Header, true, elf64, getWine32},
        {"a 32-bit program, Wine with its 32-bit part", kPe32Header, true, elf32, {}},
        {"a 64-bit program needs no 32-bit part", kPeHeader, true, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(wineDir.path());
        std::filesystem::create_directory(wineDir.path());
        std::filesystem::remove_all(records.path());
        std::filesystem::create_directory(records.path());
        if (c.wine)
            installRecorder(wineDir / "wine", records.path());
        if (!c.loader.empty())
            writeFile(wineDir / "loader32", c.loader + std::string(60, '\0'));
        writeFile(program / "cps2mame.exe", c.header);
        EnvironmentPath path(wineDir.path().string() + ":.:relative");
        const StartResult result = DetachedProcessStarter(program.path(), {wineDir / "loader32"})
                                       .start({"cps2mame.exe", {}});
        EXPECT_EQ(result.started, c.says.empty()) << result.failure;
        for (const char* part : c.says)
            EXPECT_NE(result.failure.find(part), std::string::npos)
                << part << ": " << result.failure;
        // When no failure is expected the check waits for one run; otherwise count 0 makes a
        // single scan that must find nothing.
        EXPECT_EQ(waitForRuns(records.path(), c.says.empty() ? 1 : 0).size(),
                  c.says.empty() ? 1u : 0u)
            << "Wine runs only when it can";
        // A started Wine leaves the test a log descriptor, which is closed here so it does not
        // carry into the next case.
        if (result.logFd >= 0)
            ::close(result.logFd);
    }
}

// The emulator outlives a launcher that is killed, and goes on writing its output to the log.
TEST(DetachedProcessStarter, StartedProgramOutlivesTheLauncher)
{
    TempDir program;
    TempDir records;
    const std::filesystem::path done = records / "still-running";
    // The script sleeps 0.3 s to give the launcher time to be killed before any output, then
    // writes 10 MiB of zeros to stdout and the 8 bytes "the end" plus newline to stderr; the log
    // must hold 10485760 + 8 = 10485768 bytes, so both streams go to emulator.log and nothing is
    // lost after the launcher dies.
    constexpr std::size_t kOutput = 10 * 1024 * 1024;
    writeFile(program / "cps2mame.exe",
              "#!/bin/sh\n/bin/sleep 0.3\n/usr/bin/head -c " + std::to_string(kOutput)
                  + " /dev/zero\necho 'the end' >&2\n/bin/touch '" + done.string() + "'\n");
    ::chmod((program / "cps2mame.exe").c_str(), 0755);
    // A launcher process that starts the emulator and is then killed.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The forked launcher starts the program, reports 'y' or 'n' over the pipe, and waits in pause
    // until SIGKILL ends it, so it never gets to run any cleanup.
    const pid_t launcher = ::fork();
    if (launcher == 0) {
        const bool started =
            DetachedProcessStarter(program.path()).start({"cps2mame.exe", {}}).started;
        const char answer = started ? 'y' : 'n';
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &answer, 1);
        ::pause();
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    ::kill(launcher, SIGKILL);
    ::waitpid(launcher, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    bool ran = false;
    // Polls up to 1000 times, 10 ms apart, for the file the script touches last.
    for (int tries = 0; tries < 1000 && !ran; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ran = std::filesystem::exists(done);
    }
    EXPECT_TRUE(ran);
    EXPECT_EQ(std::filesystem::file_size(program / "emulator.log"), kOutput + 8)
        << "every byte written after the launcher was gone is in the log";
}

namespace {

/// A child in a session of its own that runs until it is killed; its id is its group's.
pid_t startSessionLeader()
{
    // The parent may return before the child has run setsid, so callers poll getpgid until the
    // group equals the pid.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        for (;;)
            ::pause();
    }
    return pid;
}

bool stillRuns(pid_t pid)
{
    // WNOHANG makes waitpid return 0 while the child still runs, and the child's pid once it has
    // ended, reaping it; it works only for the caller's own children.
    return ::waitpid(pid, nullptr, WNOHANG) == 0;
}

} // namespace

// The firm end after a quit acts on ids that the game may have left behind: once the game is
// gone, its id may be given to any new process, which may lead a session of its own as the game
// did. What is left of the game is ended; nothing else ever is.
TEST(FirmEnd, EndsWhatTheEndedGameLeftAndNeverAProcessThatTookItsId)
{
    // A game that leaves a child behind in its group and session, then ends.
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    // The game makes a session of its own, forks a child that pauses forever, sends that child's
    // pid over the pipe and exits; the child stays in the game's group and session.
    const pid_t game = ::fork();
    if (game == 0) {
        ::setsid();
        const pid_t left = ::fork();
        if (left == 0) {
            for (;;)
                ::pause();
        }
        [[maybe_unused]] const ssize_t n = ::write(told[1], &left, sizeof left);
        _exit(0);
    }
    ::close(told[1]);
    // The pidfd is taken before the game is reaped, so it refers to this game and not to whatever
    // later gets its id.
    const int gameEnd = static_cast<int>(::syscall(SYS_pidfd_open, game, 0));
    ASSERT_GE(gameEnd, 0);
    pid_t left = -1;
    ASSERT_EQ(::read(told[0], &left, sizeof left), static_cast<ssize_t>(sizeof left));
    ::close(told[0]);
    ASSERT_EQ(::waitpid(game, nullptr, 0), game);
    // The game is already reaped, so only its pidfd and its old id and group, both the game's pid,
    // are left to go by; the child it left is expected to end within 3000 tries of 10 ms.
    EXPECT_TRUE(endWhatIsLeftOfGame(gameEnd, game, game));
    bool leftEnded = false;
    for (int tries = 0; tries < 3000 && !leftEnded; ++tries) {
        leftEnded = ::kill(left, 0) != 0;
        if (!leftEnded)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(leftEnded) << "the child the game left behind is ended";
    ::close(gameEnd);

    // A game that ended with nothing left; its id now belongs to a session leader of another
    // program. Ids are not chosen here: the other program stands in with an id of its own.
    const pid_t ended = ::fork();
    if (ended == 0)
        _exit(0);
    const int endedEnd = static_cast<int>(::syscall(SYS_pidfd_open, ended, 0));
    ASSERT_GE(endedEnd, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    // other is a separate session leader that is handed over with the ended game's pidfd as if it
    // held that game's id and group; since endedEnd still refers to the ended game, the call must
    // return false and leave other running.
    const pid_t other = startSessionLeader();
    pid_t group = 0;
    // Waits until other has run setsid, shown by its group id equalling its pid.
    for (int tries = 0; tries < 3000 && group != other; ++tries) {
        group = ::getpgid(other);
        if (group != other)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(group, other);
    EXPECT_FALSE(endWhatIsLeftOfGame(endedEnd, other, other));
    EXPECT_TRUE(stillRuns(other)) << "a process that took the ended game's id is left alone";
    ::close(endedEnd);
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

// The game leads a process group of its own, apart from the launcher's: a quit reaches the game
// and all it did not move away, and what a terminal sends to the launcher's group (Ctrl+C,
// Ctrl+Z, a hang-up) never reaches the game.
TEST(DetachedProcessStarter, TheGameLeadsAProcessGroupOfItsOwn)
{
    TempDir program;
    // The script loops until a file named go appears in its current folder, which is the program
    // folder, so writing go below lets it end.
    writeFile(program / "cps2mame.exe", "#!/bin/sh\nwhile [ ! -e go ]; do sleep 0.05; done\n");
    ::chmod((program / "cps2mame.exe").c_str(), 0755);
    const StartResult started = DetachedProcessStarter(program.path()).start({"cps2mame.exe", {}});
    ASSERT_TRUE(started.started);
    // A group id equal to the pid means the game leads its group, and one differing from getpgrp
    // means the group is not the test's.
    EXPECT_EQ(::getpgid(started.pid), started.pid);
    EXPECT_NE(::getpgid(started.pid), ::getpgrp());
    writeFile(program / "go", "");
    if (started.logFd >= 0)
        ::close(started.logFd);
    // The game's pidfd turns readable when the game ends; polling for up to 30 s lets it finish
    // before TempDir removes the folder.
    if (started.gameEnd >= 0) {
        pollfd ended{started.gameEnd, POLLIN, 0};
        ::poll(&ended, 1, 30000);
        ::close(started.gameEnd);
    }
}

// Started from a terminal, the launcher shares its session with the terminal. A game in the
// launcher's session could open the terminal, be stopped there for reading it in the background,
// and be hung up with it when the terminal closes; so there the game leads a session of its own
// and has no terminal, as from a desktop menu, where a group of its own is all it needs.
TEST(DetachedProcessStarter, AGameNeverGetsTheTerminalTheLauncherWasStartedFrom)
{
    for (const bool fromTerminal : {false, true}) {
        SCOPED_TRACE(fromTerminal ? "from a terminal" : "without a terminal");
        TempDir program;
        // The script records whether /dev/tty opens and field 6 of /proc/$$/stat, the session id,
        // renaming seen.tmp to seen so the file is whole when read.
        writeFile(program / "cps2mame.exe",
                  "#!/bin/sh\nif true 2>/dev/null </dev/tty; then r=terminal; else r=none; fi\n"
                  "set -- $(cat /proc/$$/stat)\necho \"$r $6\" > seen.tmp\nmv seen.tmp seen\n");
        ::chmod((program / "cps2mame.exe").c_str(), 0755);
        // A launcher of its own, which leads a session and, from a terminal, has one.
        const pid_t launcher = ::fork();
        // The forked launcher leads a new session; from a terminal it opens a pseudo-terminal
        // master with O_NOCTTY and then the slave without it, which for a session leader with no
        // terminal makes that slave its controlling terminal. Exit 2 means no pseudo-terminal
        // could be had and the test is skipped; exit 3 means the start failed.
        if (launcher == 0) {
            ::setsid();
            int terminal = -1;
            if (fromTerminal) {
                terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
                if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0
                    || ::open(::ptsname(terminal), O_RDWR) < 0)
                    ::_exit(2);
            }
            const StartResult started =
                DetachedProcessStarter(program.path()).start({"cps2mame.exe", {}});
            if (!started.started)
                ::_exit(3);
            pollfd ended{started.gameEnd, POLLIN, 0};
            ::poll(&ended, 1, 30000);
            ::_exit(0);
        }
        ASSERT_GT(launcher, 0);
        int status = -1;
        ASSERT_EQ(::waitpid(launcher, &status, 0), launcher);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
            GTEST_SKIP() << "no pseudo-terminal to start the launcher from";
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::string seen = readFile(program / "seen");
        // The game has no terminal either way. The text after "none " (five characters) is the
        // session id; without a terminal it must equal the launcher's pid, which is its session id
        // as a session leader.
        EXPECT_TRUE(seen.starts_with("none ")) << seen;
        if (!fromTerminal) {
            EXPECT_EQ(std::atol(seen.c_str() + 5), launcher) << "the launcher's session, fast";
        }
    }
}

// Only what carries a game's very mark is signalled: never a process of another game, nor one
// whose mark merely begins the same, nor, for a mark that names no game, anything at all.
TEST(GameMark, OnlyWhatCarriesTheGamesOwnMarkIsSignalled)
{
    const std::string mark = newGameMark();
    ASSERT_TRUE(mark.starts_with("TARVENOR_GAME=")) << mark;
    EXPECT_NE(newGameMark(), mark) << "each game has a mark of its own";
    struct Case {
        const char* name;
        std::string entry;
        bool signalled;
    };
    const std::vector<Case> cases{
        {"the game's own", mark, true},
        {"another game's", newGameMark(), false},
        {"a longer mark", mark + "0", false},
        {"a shorter mark", mark.substr(0, mark.size() - 1), false},
        {"a mark without bits", "TARVENOR_GAME=", false},
    };
    std::vector<pid_t> pids;
    // Each case runs /bin/sleep 600 with an environment holding only its entry, so the mark can be
    // seen only through that process's environment.
    for (const Case& c : cases) {
        std::string entry = c.entry;
        char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
        char* envp[] = {entry.data(), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(::posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, envp), 0);
        pids.push_back(pid);
    }
    // The environment shows once the program runs.
    for (const pid_t pid : pids) {
        const std::string environ = "/proc/" + std::to_string(pid) + "/environ";
        // environ may still read empty right after posix_spawn, so each is waited for, up to 3000
        // tries of 10 ms, before any signalling.
        for (int look = 0; look < 3000 && readFile(environ).empty(); ++look)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A bare prefix and an empty mark must signal nothing, although every spawned environment
    // starts with the prefix; the real mark must signal exactly one process, since the longer and
    // the shorter marks do not match.
    EXPECT_EQ(signalMarkedProcesses("TARVENOR_GAME=", SIGTERM), 0);
    EXPECT_EQ(signalMarkedProcesses("", SIGTERM), 0);
    EXPECT_EQ(signalMarkedProcesses(mark, SIGTERM), 1);
    // Unsignalled processes are then killed with SIGKILL, so the terminating signal of each shows
    // whether signalMarkedProcesses reached it.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        if (!cases[i].signalled)
            ::kill(pids[i], SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pids[i], &status, 0), pids[i]);
        EXPECT_EQ(WTERMSIG(status), cases[i].signalled ? SIGTERM : SIGKILL);
    }
}

// Wine's own processes of a prefix carry the mark of the game that first started Wine in it, but
// serve every other game there too: they are left for Wine to end. A program of the game's with a
// service's name, or a Wine program that is no service, is ended with the game.
TEST(GameMark, WinesSharedProcessesAreLeftToWine)
{
    const std::string mark = newGameMark();
    TempDir folder;
    struct Case {
        const char* file;    // the program's file name, which the system keeps as its name
        const char* started; // its first argument, as Wine gives it
        bool signalled;
    };
    // In these cases a process is left to Wine when both its name and its first argument are a
    // service's: wineserver64 at its install path, or services.exe, winedevice.exe or explorer.exe
    // under system32, whatever the case of WINDOWS. cmd.exe is no service, explorer.exe from
    // C:\games is in the wrong place, and a program named cps2mame.exe started as services.exe has
    // the wrong name; these three are signalled.
    const std::vector<Case> cases{
        {"wineserver64", "/usr/lib/wine/wineserver64", false},
        {"services.exe", "C:\\windows\\system32\\services.exe", false},
        {"winedevice.exe", "C:\\WINDOWS\\system32\\winedevice.exe", false},
        {"explorer.exe", "C:\\windows\\system32\\explorer.exe", false},
        {"cmd.exe", "C:\\windows\\system32\\cmd.exe", true},
        {"explorer.exe", "C:\\games\\explorer.exe", true},
        {"cps2mame.exe", "C:\\windows\\system32\\services.exe", true},
    };
    std::vector<pid_t> pids;
    for (const Case& c : cases) {
        // Each program sits in a folder numbered by its case, so the two explorer.exe links do not
        // clash; the system takes the process name from the link's file name, while argv[0] is set
        // to the case's started text.
        const std::filesystem::path program = folder / std::to_string(pids.size()) / c.file;
        std::filesystem::create_directories(program.parent_path());
        std::filesystem::create_symlink("/bin/sleep", program);
        std::string entry = mark;
        char* argv[] = {const_cast<char*>(c.started), const_cast<char*>("600"), nullptr};
        char* envp[] = {entry.data(), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp), 0);
        pids.push_back(pid);
    }
    for (const pid_t pid : pids) {
        const std::string environ = "/proc/" + std::to_string(pid) + "/environ";
        for (int look = 0; look < 3000 && readFile(environ).empty(); ++look)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Exactly the three processes marked signalled in the cases should get SIGTERM.
    EXPECT_EQ(signalMarkedProcesses(mark, SIGTERM), 3);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].file) + " started as " + cases[i].started);
        if (!cases[i].signalled)
            ::kill(pids[i], SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pids[i], &status, 0), pids[i]);
        EXPECT_EQ(WTERMSIG(status), cases[i].signalled ? SIGTERM : SIGKILL);
    }
}
