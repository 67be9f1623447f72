// How a started emulator ended, heard without waiting for it, and what the player is told.
#include "core/catalogue/catalogue.h"
#include "core/catalogue/game_selection.h"
#include "core/runs/emulator_runs.h"
#include "core/runs/run_report.h"
#include "platform/processes/bounded_log.h"
#include "platform/processes/child_reaper.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tarvenor;
using tarvenor::test::asUnprivilegedUser;
using tarvenor::test::readFile;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;

namespace {

int exited(int code)
{
    return code << 8; // as waitpid reports a normal exit
}

FinishedRun finished(std::string title, std::string romset, std::string program, bool wine,
                     int status, std::string output, std::string log, bool windows32 = false,
                     double seconds = -1, std::string knownMissing = "")
{
    return {std::move(title), std::move(romset),      std::move(program), wine,
            status,           std::move(output),      std::move(log),     windows32,
            seconds,          std::move(knownMissing)};
}

/// Waits for the watched emulators to end, as the window's event loop does.
std::vector<FinishedRun> waitForEnds(EmulatorRuns& runs, std::size_t count,
                                     std::chrono::seconds limit = std::chrono::seconds(10))
{
    std::vector<FinishedRun> ended;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (ended.size() < count && std::chrono::steady_clock::now() < deadline) {
        pollfd watch{EmulatorRuns::notifier(), POLLIN, 0};
        ::poll(&watch, 1, 100);
        for (FinishedRun& run : runs.collectEnded())
            ended.push_back(std::move(run));
    }
    return ended;
}

/// Each case twice: the game started straight, and through the log keeper beside the launcher.
template <class Case, std::size_t N>
std::vector<std::pair<Case, bool>> casesWithAndWithoutKeeper(const Case (&cases)[N])
{
    std::vector<std::pair<Case, bool>> both;
    for (const bool keeper : {false, true}) {
        for (const Case& c : cases)
            both.emplace_back(c, keeper);
    }
    return both;
}

/// A program folder with the log keeper beside the launcher and the game script as the emulator.
void programWithKeeper(const TempDir& program, const std::string& script)
{
    std::filesystem::copy_file(TARVENOR_LOG_KEEPER, program / "tarvenor-log-keeper");
    writeFile(program / "cps2mame.exe", "#!/bin/sh\n" + script);
    ::chmod((program / "cps2mame.exe").c_str(), 0755);
}

} // namespace

TEST(RunReport, ExplainsAFailureWithTheLinesThatMatter)
{
    struct Case {
        const char* name;
        std::string output;
        std::vector<std::string> lines;
        Explaining how = {};
    };
    const std::string noise = "Loading...\nAudio: 48000 Hz\n";
    const Case cases[] = {
        {"MAME's missing files, among its chatter",
         "cps2mame-mame: note: dropped -ddraw: DirectDraw is Windows-only\n"
         "cps2mame-mame: running: mame ssf2 -max\n"
             + noise
             + "ssf2.03c NOT FOUND (tried in ssf2)\nssf2.04a NOT FOUND (tried in ssf2)\n"
               "Required files are missing, the machine cannot be run.\n",
         {"ssf2.03c NOT FOUND (tried in ssf2)", "ssf2.04a NOT FOUND (tried in ssf2)",
          "Required files are missing, the machine cannot be run."}},
        {"an unknown system", noise + "Unknown system 'xyz'\n", {"Unknown system 'xyz'"}},
        {"Wine without its 32-bit part, for a 32-bit program",
         "it looks like wine32 is missing, you should install it.\r\n",
         {"it looks like wine32 is missing, you should install it."},
         {.windows32 = true}},
        {"Wine's 32-bit warning, for a 64-bit program",
         "it looks like wine32 is missing, you should install it.\r\nerr: no display\n",
         {"err: no display"}},
        // The launcher names the set's faults: MAME's lines about each file go, its summary
        // stays.
        {"MAME's missing files, where the launcher names them",
         "ssf2.03c NOT FOUND (tried in ssf2)\nRequired files are missing, the machine cannot be "
         "run.\nExiting\n",
         {"Required files are missing, the machine cannot be run."},
         {.missingKnown = true}},
        {"MAME's wrong checksums and missing files, where the launcher names them",
         "ssfe.04 WRONG CHECKSUMS:\n    EXPECTED: CRC(1d8ed2f8) SHA1(a1b2)\n       FOUND: "
         "CRC(75660aac) SHA1(c3d4)\nssfe.05 WRONG LENGTH (expected: 00080000 found: 00000064)\n"
         "dl-1425.bin NOT FOUND (tried in qsound_hle ssf2)\nFatal error: Required files are "
         "missing, the machine cannot be run.\n",
         {"Fatal error: Required files are missing, the machine cannot be run."},
         {.missingKnown = true}},
        {"MAME's warning summary for a set it starts",
         "ssfe.04 WRONG CHECKSUMS:\n    EXPECTED: CRC(1d8ed2f8)\n       FOUND: CRC(75660aac)\n"
         "WARNING: the machine might not run correctly.\nSegmentation fault\n",
         {"WARNING: the machine might not run correctly."},
         {.missingKnown = true}},
        {"progress that starts its line over, as a terminal shows it",
         "Loading 10%\rLoading 50%\rLoading 100%\nabcdef\rxy\n",
         {"Loading 100%", "xycdef"}},
        {"escape strings and sequences go whole",
         "\x1b]0;evil title\x07ok\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\ \x1b(Bdone\n",
         {"oklink done"}},
        {"bidirectional controls go", "left \u202Ethgir\u2066 x\u2069\n", {"left thgir x"}},
        {"DEL goes like any control character", "fa\x7fil\n", {"fail"}},
        {"the adapter's own word",
         "cps2mame-mame: No game chosen: pick a title in the list, then Run This Game\n",
         {"cps2mame-mame: No game chosen: pick a title in the list, then Run This Game"}},
        {"nothing known: the last lines",
         "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n\n",
         {"3", "4", "5", "6", "7", "8", "9", "10"}},
        {"terminal colours and control characters go",
         "\x1b[31mfatal\x1b[0m: \x07"
         "bad\tthing\n",
         {"fatal: bad thing"}},
        {"a very long line is cut", std::string(5000, 'x') + "\n", {std::string(200, 'x') + "..."}},
        {"nothing at all", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(explainingLines(c.output, c.how), c.lines);
    }

    std::string many;
    for (int i = 0; i < 30; ++i)
        many += "file" + std::to_string(i) + " NOT FOUND\n";
    const std::vector<std::string> capped = explainingLines(many);
    ASSERT_EQ(capped.size(), 13u);
    EXPECT_EQ(capped.back(), "... and 18 more lines like these");
}

TEST(RunReport, TellsTheGameWhatEndedHowAndWhereTheLogIs)
{
    struct Case {
        const char* name;
        FinishedRun run;
        std::vector<const char*> says;
    };
    const Case cases[] = {
        {"an exit status",
         finished("Super Street Fighter II (US 930911)", "ssf2", "/g/cps2mame.exe", false,
                  exited(3), "boom\n", "/p/emulator.log"),
         {"Super Street Fighter II (US 930911) ended with an error.\n\n",
          "/g/cps2mame.exe ended with exit status 3", "It said:\n    boom",
          "All it wrote is in /p/emulator.log."}},
        {"after a while",
         finished("Super Street Fighter II (US 930911)", "ssf2", "/g/cps2mame.exe", false,
                  exited(1), "", "", false, 4.7),
         {"Super Street Fighter II (US 930911) ended after 4 seconds with an error."}},
        {"at once",
         finished("T", "t", "/g/cps2mame.exe", false, exited(1), "", "", false, 0.2),
         {"T ended at once with an error."}},
        {"a set the game list knew was incomplete",
         finished("Super Street Fighter II (US 930911)", "ssf2", "/g/cps2mame.exe", false,
                  exited(2),
                  "ssfe.03 NOT FOUND\nRequired files are missing, the machine cannot be run.\n", "",
                  false, 0.3, "3 files missing from roms/ssf2.zip (ssfe.03, ssfe.04, ssfe.06)"),
         {"Super Street Fighter II (US 930911) did not start: 3 files missing from roms/ssf2.zip "
          "(ssfe.03, ssfe.04, ssfe.06).\n\n/g/cps2mame.exe ended with exit status 2."}},
        // The list knew only that the data was wrong: MAME starts such a game, and it ran.
        {"a game with a damaged set that ran, then was killed",
         finished("Super Street Fighter II (US 930911)", "ssf2", "/g/cps2mame.exe", false, SIGKILL,
                  "", "", false, 29.4),
         {"Super Street Fighter II (US 930911) ended after 29 seconds with an error."}},
        {"MAME refusing a set the list did not know was incomplete, through a slow Wine",
         finished("T", "t", "/g/cps2mame.exe", true, exited(2),
                  "ssfe.03 NOT FOUND (tried in t)\nRequired files are missing, the machine cannot "
                  "be run.\n",
                  "", false, 3.5),
         {"T did not start.", "Required files are missing"}},
        {"a signal",
         finished("T", "t", "/g/x", false, SIGKILL, "", ""),
         {"/g/x was stopped by signal 9 (SIGKILL: killed)", "It wrote nothing that says why."}},
        {"through Wine",
         finished("T", "t", "/g/cps2mame.exe", true, exited(7), "", "/l"),
         {"/g/cps2mame.exe (through Wine) ended with exit status 7"}},
        {"no game",
         finished("", "", "/g/cps2mame.exe", false, exited(2), "", "/l"),
         {"The emulator, started without a game, ended with an error."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = describeFailedRun(c.run);
        for (const char* part : c.says)
            EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
    // Output that went nowhere: the message names no place for it.
    const std::string nowhere =
        describeFailedRun(finished("T", "t", "/g/x", false, exited(1), "", ""));
    EXPECT_EQ(nowhere.find("All it wrote"), std::string::npos) << nowhere;
    // "did not start" only of a game that did not start.
    const std::string ran =
        describeFailedRun(finished("T", "t", "/g/x", false, SIGKILL, "", "", false, 29.4));
    EXPECT_EQ(ran.find("did not start"), std::string::npos) << ran;
    // Marks made before a set was put in: a game that played ten minutes did start.
    const std::string stale = describeFailedRun(
        finished("T", "t", "/g/x", false, SIGKILL, "", "", false, 600, "1 file missing (ssfe.04)"));
    EXPECT_EQ(stale.find("did not start"), std::string::npos) << stale;
    // The set the list knew stops the game, and MAME's summary says so too: both are told.
    const std::string refused = describeFailedRun(finished(
        "T", "t", "/g/x", false, exited(2),
        "x NOT FOUND\nRequired files are missing, the machine cannot be run.\n", "", false, 0.3,
        "the QSound set qsound_hle is missing; 23 files with the wrong checksum: a, b, c, ..."));
    EXPECT_NE(refused.find("T did not start: the QSound set qsound_hle is missing; 23 files"),
              std::string::npos)
        << refused;
    EXPECT_NE(refused.find("    Required files are missing"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("x NOT FOUND"), std::string::npos) << refused;
    EXPECT_FALSE(runFailed(exited(0)));
    EXPECT_FALSE(runFailed(-1)) << "an unknown end is no failure to report";
    EXPECT_TRUE(runFailed(exited(1)));
    EXPECT_TRUE(runFailed(SIGSEGV));
}

// Real processes: each stand-in ends its own way, and the runs hear it through the notifier.
TEST(EmulatorRuns, HearsHowEachStartedEmulatorEndedAndWhatItWrote)
{
    struct Case {
        const char* name;
        std::string script;
        bool failed;
        std::string said; ///< part of the log's tail
        bool bySignal = false;
    };
    const Case cases[] = {
        {"exit 0", "echo all fine\nexit 0\n", false, "all fine"},
        {"exit 3 with a line on standard error", "echo 'no such ROM' >&2\nexit 3\n", true,
         "no such ROM"},
        {"killed by a signal", "echo about to crash\nkill -9 $$\n", true, "about to crash", true},
        // A signal the log keeper itself ignores, as a player's quit from the pad sends it.
        {"ended by SIGTERM", "echo asked to end\nkill -TERM $$\n", true, "asked to end", true},
        {"the adapter without a game",
         "echo 'cps2mame-mame: No game chosen: pick a title in the list, then Run This Game' >&2\n"
         "exit 2\n",
         true, "No game chosen"},
    };
    for (const auto& [c, keeper] : casesWithAndWithoutKeeper(cases)) {
        SCOPED_TRACE(std::string(c.name) + (keeper ? ", through the log keeper" : ""));
        TempDir program;
        if (keeper)
            std::filesystem::copy_file(TARVENOR_LOG_KEEPER, program / "tarvenor-log-keeper");
        writeFile(program / "cps2mame.exe", "#!/bin/sh\n" + c.script);
        ::chmod((program / "cps2mame.exe").c_str(), 0755);
        EmulatorRuns runs;
        const StartResult started =
            DetachedProcessStarter(program.path()).start({"cps2mame.exe", {"ssf2"}});
        ASSERT_TRUE(started.started) << started.failure;
        EXPECT_EQ(started.log, program / "emulator.log");
        ASSERT_TRUE(runs.add(started, "ssf2 ", "Super Street Fighter II (US 930911)"));
        const std::vector<FinishedRun> ended = waitForEnds(runs, 1);
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_EQ(runFailed(ended[0].status), c.failed);
        EXPECT_EQ(WIFSIGNALED(ended[0].status), c.bySignal) << "heard as the game ended";
        EXPECT_NE(ended[0].output.find(c.said), std::string::npos);
        EXPECT_EQ(ended[0].title, "Super Street Fighter II (US 930911)");
        EXPECT_EQ(ended[0].romset, "ssf2");
        EXPECT_NE(readFile(program / "emulator.log").find(c.said), std::string::npos);
    }
}

TEST(EmulatorRuns, EachRunHasItsOwnLogAndAnUnwritableFolderUsesTheStateFolder)
{
    TempDir program;
    TempDir state;
    writeFile(program / "cps2mame.exe", "#!/bin/sh\necho \"run $1\"\nsleep 0.3\nexit 1\n");
    ::chmod((program / "cps2mame.exe").c_str(), 0755);
    EmulatorRuns runs;
    DetachedProcessStarter starter(program.path());
    const StartResult first = starter.start({"cps2mame.exe", {"one"}});
    const StartResult second = starter.start({"cps2mame.exe", {"two"}});
    ASSERT_TRUE(runs.add(first, "ssf2 ", ""));
    ASSERT_TRUE(runs.add(second, "", ""));
    std::vector<FinishedRun> ended = waitForEnds(runs, 2);
    ASSERT_EQ(ended.size(), 2u);
    for (const FinishedRun& run : ended) {
        // The second log replaced the first on disk; each run still reads its own output.
        EXPECT_NE(run.output.find(run.romset == "ssf2" ? "run one" : "run two"), std::string::npos)
            << run.output;
    }
    EXPECT_EQ(readFile(program / "emulator.log"), "run two\n");

    // A folder the player cannot write: the log goes to the user's state folder.
    ::chmod(program.path().c_str(), 0555);
    ::chmod(state.path().c_str(), 0777);
    const int answer = asUnprivilegedUser([&] {
        ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        EmulatorRuns ownRuns;
        const StartResult elsewhere =
            DetachedProcessStarter(program.path()).start({"cps2mame.exe", {"three"}});
        if (elsewhere.log != state / "tarvenor" / "emulator.log" || !ownRuns.add(elsewhere, "", ""))
            return 1;
        const std::vector<FinishedRun> mine = waitForEnds(ownRuns, 1);
        return mine.size() == 1 && mine[0].output.find("run three") != std::string::npos ? 0 : 2;
    });
    ::chmod(program.path().c_str(), 0755);
    EXPECT_EQ(answer, 0);
}

// A stand-in emulator that copies the settings file as its first step sees every option of the
// Run that started it: the writes come before the start, and none after it.
TEST(EmulatorRuns, TheEmulatorSeesTheOptionsOfTheRunThatStartedIt)
{
    TempDir program;
    writeFile(program / "cps2mame.exe", "#!/bin/sh\ncp tarvenor.cfg seen.cfg\nexit 0\n");
    ::chmod((program / "cps2mame.exe").c_str(), 0755);
    writeFile(program / "tarvenor.cfg", "[Video]\r\nwindowed=0\r\nhws=0\r\n");
    const SettingsFile settings(program.path());
    DetachedProcessStarter starter(program.path());
    EmulatorRuns runs;
    Declarations run;
    SelectGame(run, 0);
    LaunchControls controls;
    controls.resolution[3] = true;
    controls.checks[Check5] = true;
    controls.checks[Check6] = true;
    ASSERT_EQ(runs.start(run, controls, settings, starter), std::nullopt);
    ASSERT_EQ(waitForEnds(runs, 1).size(), 1u);
    const std::string seen = readFile(program / "seen.cfg");
    EXPECT_NE(seen.find("windowed=1"), std::string::npos) << seen;
    EXPECT_NE(seen.find("res=640x400"), std::string::npos) << seen;
    EXPECT_EQ(seen, readFile(program / "tarvenor.cfg"));
}

// Rows that share a romset token are different games: a message names the row that was chosen.
TEST(EmulatorRuns, AFailedRunNamesTheChosenRowAmongRowsThatShareAToken)
{
    TempDir program;
    writeFile(program / "cps2mame.exe", "#!/bin/sh\nexit 1\n");
    ::chmod((program / "cps2mame.exe").c_str(), 0755);
    const SettingsFile settings(program.path());
    DetachedProcessStarter starter(program.path());
    int shared = 0;
    for (const GameEntry& entry : kCatalogue) {
        const bool sharesItsToken =
            std::count_if(kCatalogue.begin(), kCatalogue.end(),
                          [&](const GameEntry& other) { return other.token == entry.token; })
            > 1;
        if (!sharesItsToken)
            continue;
        SCOPED_TRACE(entry.position);
        ++shared;
        EmulatorRuns runs;
        Declarations run;
        SelectGame(run, entry.position);
        ASSERT_EQ(runs.start(run, LaunchControls{}, settings, starter), std::nullopt);
        const std::vector<FinishedRun> ended = waitForEnds(runs, 1);
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_EQ(ended[0].title, entry.title);
        EXPECT_NE(describeFailedRun(ended[0]).find(std::string(entry.title)), std::string::npos);
    }
    EXPECT_GE(shared, 2);
}

// The window comes back to the front when the last game the launcher started has ended, never
// while another one still runs.
TEST(EmulatorRuns, AnEndSaysWhetherAnotherGameStillRuns)
{
    TempDir program;
    // The long one waits for the test to let it go, or at most about five seconds: an end that
    // can only be heard by waiting for every game shows as both ending together.
    writeFile(program / "cps2mame.exe",
              "#!/bin/sh\ni=0\n[ \"$1\" = long ] && while [ ! -e release ] && [ $i -lt 250 ]; do "
              "sleep 0.02; i=$((i+1)); done\nexit 1\n");
    ::chmod((program / "cps2mame.exe").c_str(), 0755);
    DetachedProcessStarter starter(program.path());
    EmulatorRuns runs;
    ASSERT_TRUE(runs.add(starter.start({"cps2mame.exe", {"long"}}), "ssf2 ", ""));
    ASSERT_TRUE(runs.add(starter.start({"cps2mame.exe", {"short"}}), "ssf2 ", ""));
    auto nextEnd = [&runs] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        EmulatorRuns::Ended ended;
        while (!ended.any && std::chrono::steady_clock::now() < deadline) {
            pollfd watch{EmulatorRuns::notifier(), POLLIN, 0};
            ::poll(&watch, 1, 100);
            ended = runs.takeEnded();
        }
        return ended;
    };
    const EmulatorRuns::Ended first = nextEnd();
    ASSERT_TRUE(first.any);
    EXPECT_TRUE(first.othersRunning);
    EXPECT_EQ(first.failures.size(), 1u);
    writeFile(program / "release", "");
    const EmulatorRuns::Ended last = nextEnd();
    ASSERT_TRUE(last.any);
    EXPECT_FALSE(last.othersRunning);
}

// The log's end explains a failure: Wine's thousands of lines of noise before MAME's last words
// never push them out of the message.
TEST(EmulatorRuns, ALongLogIsQuotedFromItsEnd)
{
    TempDir program;
    writeFile(
        program / "cps2mame.exe",
        "#!/bin/sh\ni=0\nwhile [ $i -lt 3000 ]; do echo \"fixme:d3d:wined3d_guess_card_vendor "
        "line $i\" >&2; i=$((i+1)); done\necho 'ssf2.03c NOT FOUND (tried in ssf2)' >&2\nexit 2\n");
    ::chmod((program / "cps2mame.exe").c_str(), 0755);
    EmulatorRuns runs;
    ASSERT_TRUE(runs.add(DetachedProcessStarter(program.path()).start({"cps2mame.exe", {}}),
                         "ssf2 ", "Super Street Fighter II (US 930911)"));
    const std::vector<FinishedRun> ended = waitForEnds(runs, 1);
    ASSERT_EQ(ended.size(), 1u);
    ASSERT_GT(std::filesystem::file_size(program / "emulator.log"), 64u * 1024);
    EXPECT_NE(describeFailedRun(ended[0]).find("ssf2.03c NOT FOUND (tried in ssf2)"),
              std::string::npos);
    EXPECT_TRUE(ended[0].output.starts_with("fixme:")) << "quoted from a line's start";
}

// The log's bound on a small scale, in each way a file system may allow: whatever pieces the
// output is appended in, the log holds its start, a note with how much was left out, and at least
// the last tail bytes, in order; its size (or, for punched holes, its disk blocks) stays bounded.
TEST(LogTrimmer, KeepsTheStartTheEndAndHowMuchWasLeftOut)
{
    std::string output;
    for (int i = 0; output.size() < 60000; ++i)
        output += "line " + std::to_string(i) + "\n";
    const LogBounds bounds{100, 5000, 3000};
    for (const LogCut way : {LogCut::Collapse, LogCut::PunchHole, LogCut::Truncate}) {
        for (const std::size_t piece : {7u, 4096u, 5001u, 60000u}) {
            SCOPED_TRACE("way " + std::to_string(static_cast<int>(way)) + ", pieces of "
                         + std::to_string(piece));
            TempDir dir;
            const int writer = ::open((dir / "log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            const int keeper = ::open((dir / "log").c_str(), O_RDWR);
            LogTrimmer trimmer(keeper, bounds, way);
            struct stat st {};
            ASSERT_EQ(::fstat(keeper, &st), 0);
            const std::uintmax_t block = static_cast<std::uintmax_t>(st.st_blksize);
            // The note goes at the first block edge after the start, and takes one block; a cut
            // falls on a block's edge, and a file's last block is whole on disk.
            const std::uintmax_t most =
                block + block + 5000 + 3000 + block + (way == LogCut::PunchHole ? block : 0);
            std::uintmax_t largest = 0;
            for (std::size_t at = 0; at < output.size(); at += piece) {
                const std::string_view part = std::string_view(output).substr(at, piece);
                ASSERT_EQ(::write(writer, part.data(), part.size()),
                          static_cast<ssize_t>(part.size()));
                ASSERT_TRUE(trimmer.trim());
                ASSERT_EQ(::fstat(keeper, &st), 0);
                const std::uintmax_t held = way == LogCut::PunchHole
                                                ? static_cast<std::uintmax_t>(st.st_blocks) * 512
                                                : static_cast<std::uintmax_t>(st.st_size);
                largest = std::max(largest, held);
            }
            ::close(writer);
            ::close(keeper);
            EXPECT_LE(largest, most);
            std::string kept = readFile(dir / "log");
            EXPECT_EQ(kept.substr(0, block), output.substr(0, block)) << "the start, whole";
            EXPECT_TRUE(
                logLeftSomethingOut(::open((dir / "log").c_str(), O_RDONLY | O_CLOEXEC), bounds));
            const std::size_t mark = kept.find("bytes left out here ...]");
            ASSERT_NE(mark, std::string::npos);
            EXPECT_EQ(kept.rfind("\n[... ", mark), block) << "the note at the block's edge";
            const std::uint64_t skipped = std::stoull(kept.substr(block + 6));
            EXPECT_EQ(skipped, trimmer.dropped());
            // A punched hole reads as zeros.
            std::string rest = kept.substr(2 * block);
            rest.erase(0, rest.find_first_not_of('\0'));
            EXPECT_GE(rest.size(), 5000u);
            EXPECT_EQ(block + skipped + rest.size(), output.size()) << "every byte kept or counted";
            EXPECT_TRUE(output.ends_with(rest)) << "the end, in order";
        }
    }
}

// A log that never outgrew its bound holds no note, and is not said to have lost anything.
TEST(LogTrimmer, ALogWithinItsBoundIsLeftAsItIs)
{
    TempDir dir;
    const std::string output(9000, 'x');
    writeFile(dir / "log", output);
    const int keeper = ::open((dir / "log").c_str(), O_RDWR | O_CLOEXEC);
    LogTrimmer trimmer(keeper, {100, 5000, 3000});
    EXPECT_TRUE(trimmer.trim());
    EXPECT_EQ(trimmer.dropped(), 0u);
    EXPECT_FALSE(logLeftSomethingOut(keeper, {100, 5000, 3000}));
    ::close(keeper);
    EXPECT_EQ(readFile(dir / "log"), output);
}

// A game that writes without end (Wine's "fixme" lines over a long session): the log keeps its
// start and its end, within a bound, the end is what the failure is explained with, and the
// player is told that the middle was left out.
TEST(EmulatorRuns, TheLogKeepsItsStartAndEndWithinItsBound)
{
    TempDir program;
    programWithKeeper(program, "echo 'first line'\n"
                               "head -c 67108864 /dev/zero | tr '\\0' 'x'\n"
                               "echo\necho 'ssf2.03c NOT FOUND (tried in ssf2)' >&2\nexit 2\n");
    EmulatorRuns runs;
    ASSERT_TRUE(runs.add(DetachedProcessStarter(program.path()).start({"cps2mame.exe", {}}),
                         "ssf2 ", "Super Street Fighter II (US 930911)"));
    const std::vector<FinishedRun> ended = waitForEnds(runs, 1, std::chrono::seconds(60));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].status, exited(2));
    // The keeper trims the game's last output once it has heard the game end.
    const std::uintmax_t bound = 3u * 1024 * 1024 + 4096;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::filesystem::file_size(program / "emulator.log") > bound
           && std::chrono::steady_clock::now() < deadline)
        ::usleep(10000);
    EXPECT_LE(std::filesystem::file_size(program / "emulator.log"), bound);
    const std::string log = readFile(program / "emulator.log");
    EXPECT_TRUE(log.starts_with("first line\n"));
    EXPECT_NE(log.find("bytes left out here"), std::string::npos);
    EXPECT_TRUE(log.ends_with("ssf2.03c NOT FOUND (tried in ssf2)\n"));
    const std::string message = describeFailedRun(ended[0]);
    EXPECT_NE(message.find("ssf2.03c NOT FOUND"), std::string::npos);
    EXPECT_NE(message.find("the middle was left out"), std::string::npos) << message;
    EXPECT_EQ(message.find("All it wrote"), std::string::npos) << message;
}

// The keeper keeps the bound while the game plays, also for what the game wrote before the
// keeper began to watch, and where the system grants no more file watches (all of a user's
// watches taken).
TEST(EmulatorRuns, TheLogKeeperKeepsTheBoundWhileTheGamePlays)
{
    const bool canTakeWatches =
        ::access("/usr/bin/unshare", X_OK) == 0
        && std::system("/usr/bin/unshare -Ur /bin/sh -c "
                       "'echo 0 > /proc/sys/user/max_inotify_watches' 2>/dev/null")
               == 0;
    for (const bool watches : {true, false}) {
        SCOPED_TRACE(watches ? "with file watches" : "without file watches");
        if (!watches && !canTakeWatches)
            continue; // no user namespace here to take the watches away in
        TempDir dir;
        const std::filesystem::path path = dir / "emulator.log";
        const int writer = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        ASSERT_GE(writer, 0);
        const std::string chunk(64 * 1024, 'x');
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(::write(writer, chunk.data(), chunk.size()),
                      static_cast<ssize_t>(chunk.size()));
        const pid_t game = ::fork();
        if (game == 0) {
            for (;;)
                ::pause();
        }
        const int gameEnd = static_cast<int>(::syscall(SYS_pidfd_open, game, 0));
        ASSERT_GE(gameEnd, 0);
        const pid_t keeper = ::fork();
        if (keeper == 0) {
            const int log = ::open(path.c_str(), O_RDONLY);
            if (log < 0 || ::dup2(log, 3) != 3 || ::dup2(gameEnd, 4) != 4)
                _exit(127);
            if (watches)
                ::execl(TARVENOR_LOG_KEEPER, kLogKeeperName, static_cast<char*>(nullptr));
            else
                ::execl("/usr/bin/unshare", "unshare", "-Ur", "/bin/sh", "-c",
                        "echo 0 > /proc/sys/user/max_inotify_watches && exec \"$0\"",
                        TARVENOR_LOG_KEEPER, static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::uintmax_t bound = 3u * 1024 * 1024 + 4096;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::filesystem::file_size(path) > bound
               && std::chrono::steady_clock::now() < deadline)
            ::usleep(10000);
        EXPECT_LE(std::filesystem::file_size(path), bound) << "trimmed while the game plays";
        EXPECT_EQ(::waitpid(game, nullptr, WNOHANG), 0);
        ::kill(game, SIGKILL);
        ::waitpid(game, nullptr, 0);
        int status = -1;
        EXPECT_EQ(::waitpid(keeper, &status, 0), keeper);
        EXPECT_EQ(status, 0) << "it ends as the game ends";
        ::close(gameEnd);
        ::close(writer);
    }
}

namespace {

/// The log keepers this process started for the log at path: processes whose parent is this
/// one, named for the keeper, with the log open.
std::vector<pid_t> keepersOf(const std::filesystem::path& log)
{
    std::vector<pid_t> keepers;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = readFile(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (stat.find("(tarvenor-log-ke)") == std::string::npos || close == std::string::npos)
            continue;
        // After ") S " comes the parent's id.
        if (std::atol(stat.c_str() + close + 4) != ::getpid())
            continue;
        std::error_code error;
        for (const auto& fd : std::filesystem::directory_iterator(entry.path() / "fd", error)) {
            if (std::filesystem::read_symlink(fd.path(), error) == log) {
                keepers.push_back(std::stoi(name));
                break;
            }
        }
    }
    return keepers;
}

} // namespace

// The game starts first, as the launcher's own child, and writes straight into its log: the log
// keeper's death (the out-of-memory killer, a stray kill) costs the game nothing, and the
// launcher hears the game's own end.
TEST(EmulatorRuns, TheGameIsTheLaunchersOwnChildAndOutlivesItsLogKeeper)
{
    TempDir program;
    programWithKeeper(program, "echo \"parent $PPID\"\n"
                               "while [ ! -e go ]; do sleep 0.05; done\n"
                               "i=0; while [ $i -lt 2000 ]; do echo \"line $i\"; i=$((i+1)); done\n"
                               "exit 0\n");
    EmulatorRuns runs;
    ASSERT_TRUE(runs.add(DetachedProcessStarter(program.path()).start({"cps2mame.exe", {}}),
                         "ssf2 ", "Super Street Fighter II (US 930911)"));
    for (int look = 0;
         look < 1000 && readFile(program / "emulator.log").find("parent") == std::string::npos;
         ++look)
        ::usleep(10000);
    EXPECT_NE(readFile(program / "emulator.log").find("parent " + std::to_string(::getpid())),
              std::string::npos)
        << "nothing stands between the launcher and the game";
    const std::vector<pid_t> keepers = keepersOf(program / "emulator.log");
    ASSERT_EQ(keepers.size(), 1u);
    ASSERT_EQ(::kill(keepers[0], SIGKILL), 0);
    for (int look = 0; look < 1000 && !keepersOf(program / "emulator.log").empty(); ++look)
        ::usleep(10000);
    writeFile(program / "go", "");
    const std::vector<FinishedRun> ended = waitForEnds(runs, 1);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].status, exited(0)) << "the game's own end, not its keeper's";
    EXPECT_NE(ended[0].output.find("line 1999\n"), std::string::npos);
    EXPECT_NE(describeFailedRun(ended[0]).find("All it wrote is in"), std::string::npos)
        << "nothing was left out";
}

// What a game leaves running (Wine's server) may hold its output open: the game's end is heard
// when the game ends, and what the leftover writes still goes into the log.
TEST(EmulatorRuns, AGameIsHeardToEndWhileWhatItLeftStillWrites)
{
    TempDir program;
    // The leftover writes once the test lets it, after the game's end was heard.
    // Wine's shared server, which is left to end by itself, is such a leftover.
    programWithKeeper(program, "cp \"$(command -v sh)\" wineserver\n"
                               "./wineserver -c ': > serving\n"
                               " while [ ! -e go ]; do sleep 0.05; done\n"
                               " echo left behind, still writing' &\n"
                               "while [ ! -e serving ]; do sleep 0.01; done\n"
                               "echo 'game over'\nexit 0\n");
    EmulatorRuns runs;
    ASSERT_TRUE(runs.add(DetachedProcessStarter(program.path()).start({"cps2mame.exe", {}}),
                         "ssf2 ", "Super Street Fighter II (US 930911)"));
    const std::vector<FinishedRun> ended = waitForEnds(runs, 1);
    writeFile(program / "go", "");
    ASSERT_EQ(ended.size(), 1u) << "the end is heard while the leftover holds the output";
    EXPECT_EQ(ended[0].status, exited(0));
    EXPECT_NE(ended[0].output.find("game over"), std::string::npos);
    for (int look = 0;
         look < 500 && readFile(program / "emulator.log").find("left behind") == std::string::npos;
         ++look)
        ::usleep(10000);
    EXPECT_NE(readFile(program / "emulator.log").find("left behind, still writing"),
              std::string::npos);
}

// The child reaper: an emulator that ended before it was in the reaper's table is still heard,
// once, and the notifier goes quiet once the ends are taken.
TEST(ChildReaper, HearsAChildThatEndedBeforeItWasTrackedAndThenGoesQuiet)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(5);
        // Ended, and not yet collected by anyone: its SIGCHLD has come and gone.
        siginfo_t info{};
        ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
        reapWhenDone(child);
        std::vector<ChildEnd> ends;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (ends.empty() && std::chrono::steady_clock::now() < deadline) {
            pollfd watch{childEndNotifier(), POLLIN, 0};
            ::poll(&watch, 1, 100);
            for (const ChildEnd& end : takeEndedChildren()) {
                if (end.pid == child)
                    ends.push_back(end);
            }
        }
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].status, exited(5));
        pollfd quiet{childEndNotifier(), POLLIN, 0};
        EXPECT_EQ(::poll(&quiet, 1, 0), 0) << "the notifier was drained";
        EXPECT_TRUE(takeEndedChildren().empty()) << "heard once";
    }
}

// A log that could not be renamed into place keeps its hidden name; such leftovers go once they
// are stale, as a save's temporaries do, and never a fresh one or a file of the player's.
TEST(EmulatorRuns, StaleHiddenLogsAreRemovedAtTheNextRun)
{
    TempDir program;
    writeFile(program / "cps2mame.exe", "#!/bin/sh\nexit 0\n");
    ::chmod((program / "cps2mame.exe").c_str(), 0755);
    // A folder in the log's place: no log can be renamed over it.
    std::filesystem::create_directory(program / "emulator.log");
    auto aged = [&](const char* name, int seconds) {
        writeFile(program / name, "old run\n");
        const timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        ::utimensat(AT_FDCWD, (program / name).c_str(), times, 0);
    };
    aged(".emulator.log.Ab3xY9", 3600);
    aged(".emulator.log.q1W2e3", 120);
    aged(".emulator.log.fresh1", 0);
    aged(".emulator.log.notes", 3600);
    EmulatorRuns runs;
    const StartResult started = DetachedProcessStarter(program.path()).start({"cps2mame.exe", {}});
    ASSERT_TRUE(started.started) << started.failure;
    ASSERT_TRUE(runs.add(started, "", ""));
    EXPECT_EQ(waitForEnds(runs, 1).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(program / ".emulator.log.Ab3xY9"));
    EXPECT_FALSE(std::filesystem::exists(program / ".emulator.log.q1W2e3"));
    EXPECT_TRUE(std::filesystem::exists(program / ".emulator.log.fresh1"));
    EXPECT_TRUE(std::filesystem::exists(program / ".emulator.log.notes")) << "not a name of ours";
    EXPECT_TRUE(std::filesystem::exists(started.log)) << "this run's own log stays";
}

// The reaper holds a fixed number of children: at that number a start is refused in words, and
// every end of those running is still heard, once.
TEST(EmulatorRuns, AtTheLimitOfRunningGamesAStartIsRefusedAndNoEndIsLost)
{
    TempDir program;
    writeFile(program / "cps2mame.exe", "#!/bin/sh\nexec sleep 120\n");
    ::chmod((program / "cps2mame.exe").c_str(), 0755);
    takeEndedChildren(); // what earlier tests left untaken
    DetachedProcessStarter starter(program.path());
    std::set<pid_t> running;
    StartResult refused;
    for (int attempt = 0; attempt < 400; ++attempt) {
        StartResult started = starter.start({"cps2mame.exe", {}});
        if (!started.started) {
            refused = std::move(started);
            break;
        }
        if (started.logFd >= 0)
            ::close(started.logFd);
        running.insert(started.pid);
    }
    for (pid_t pid : running)
        ::kill(pid, SIGKILL);
    EXPECT_EQ(refused.problem, StartProblem::TooMany) << refused.failure;
    EXPECT_NE(describeFailedStart(refused, "T").find("Close one of them"), std::string::npos);
    EXPECT_GE(running.size(), 200u);
    std::multiset<pid_t> heard;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (heard.size() < running.size() && std::chrono::steady_clock::now() < deadline) {
        pollfd watch{childEndNotifier(), POLLIN, 0};
        ::poll(&watch, 1, 100);
        for (const ChildEnd& end : takeEndedChildren()) {
            if (running.count(end.pid))
                heard.insert(end.pid);
        }
    }
    EXPECT_EQ(heard, std::multiset<pid_t>(running.begin(), running.end())) << "each end once";
    const StartResult again = starter.start({"cps2mame.exe", {}});
    EXPECT_TRUE(again.started) << "room again once they ended";
    if (again.logFd >= 0)
        ::close(again.logFd);
}

namespace {

/// Another program that leads a session and group of its own, blocking SIGTERM so that a
/// request stays to be seen; -1 when it did not start.
pid_t startOtherProgram()
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t other = ::fork();
    if (other == 0) {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        ::sigprocmask(SIG_BLOCK, &term, nullptr);
        ::setsid();
        [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return started ? other : -1;
}

/// Starts script as the game in program, as a Run does, without a log keeper.
StartResult startGame(const TempDir& program, const std::string& script)
{
    writeFile(program / "cps2mame.exe", "#!/bin/sh\n" + script);
    ::chmod((program / "cps2mame.exe").c_str(), 0755);
    return DetachedProcessStarter(program.path()).start({"cps2mame.exe", {}});
}

/// Whether SIGTERM waits, blocked, in process pid's queue (its own or its group's).
bool terminationPending(pid_t pid)
{
    const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
    for (const char* field : {"\nSigPnd:", "\nShdPnd:"}) {
        const std::size_t at = status.find(field);
        if (at != std::string::npos
            && (std::strtoull(status.c_str() + at + std::strlen(field), nullptr, 16)
                & (1ULL << (SIGTERM - 1)))
                   != 0)
            return true;
    }
    return false;
}

} // namespace

// A game that ended at once may have been collected before anyone looked at it, and its id taken
// by another program that leads a group of its own. The runs keep the pidfd taken at the start,
// and a quit never signals that other program's group.
TEST(EmulatorRuns, AQuitNeverSignalsAGroupThatTookTheEndedGamesId)
{
    TempDir program;
    StartResult started = startGame(program, "exit 0\n");
    ASSERT_TRUE(started.started);
    ASSERT_GE(started.gameEnd, 0) << "the start hands over the game's own pidfd";
    // The game has ended and the reaper collected it: its id is free for anyone.
    pollfd gameEnded{started.gameEnd, POLLIN, 0};
    ASSERT_EQ(::poll(&gameEnded, 1, 30000), 1);

    // Ids are not chosen here: the other program stands in with an id of its own.
    const pid_t other = startOtherProgram();
    ASSERT_GT(other, 0);
    started.pid = other;
    EmulatorRuns runs;
    ASSERT_TRUE(runs.add(started, "ssf2 ", "Super Street Fighter II (US 930911)"));
    EXPECT_TRUE(runs.endAll().empty()) << "nothing of the game was left to ask";
    EXPECT_FALSE(terminationPending(other)) << "the other program's group was left alone";
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    runs.collectEnded();
}

// The firm end the window does when no keeper could take it comes after the grace time, when the
// game may have ended and its id be another program's: it ends what is left of the game only.
TEST(EmulatorRuns, AFirmEndNeverEndsAGroupThatTookTheQuitGamesId)
{
    TempDir program;
    StartResult started = startGame(program, "trap '' TERM\nexec sleep 600\n");
    ASSERT_TRUE(started.started);
    ASSERT_GE(started.gameEnd, 0);
    const int game = ::fcntl(started.gameEnd, F_DUPFD_CLOEXEC, 0);
    const pid_t other = startOtherProgram();
    ASSERT_GT(other, 0);
    started.pid = other;
    EmulatorRuns runs;
    ASSERT_TRUE(runs.add(started, "ssf2 ", "Super Street Fighter II (US 930911)"));
    const std::vector<pid_t> asked = runs.endAll();
    ASSERT_EQ(asked, std::vector<pid_t>{other}) << "the game ignores the request";

    // Within the grace time, the game ends and is collected; its id stands for the other's.
    ::syscall(SYS_pidfd_send_signal, game, SIGKILL, nullptr, 0);
    pollfd gameEnded{game, POLLIN, 0};
    ASSERT_EQ(::poll(&gameEnded, 1, 30000), 1);
    runs.endWhatIsLeft(asked);
    // Had the other been ended, it would be gone in a moment; a slow machine can only hide such
    // a fault, never fail a sound build.
    int status = 0;
    pid_t gone = 0;
    for (int look = 0; look < 50 && gone == 0; ++look) {
        gone = ::waitpid(other, &status, WNOHANG);
        if (gone == 0)
            ::usleep(20000);
    }
    EXPECT_EQ(gone, 0) << "the other program was left alone";
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    ::close(game);
}

// A quit asks the game's whole group while the game runs, also what the game started that no
// longer carries its mark (a program started with an environment of its own).
TEST(EmulatorRuns, AQuitAsksTheGamesWholeGroupWhileTheGameRuns)
{
    TempDir program;
    StartResult started =
        startGame(program, "env -i /bin/sh -c 'trap \"echo asked > asked; exit 0\" TERM\n"
                           " : > ready\n while :; do sleep 0.05; done' &\n"
                           "exec sleep 600\n");
    ASSERT_TRUE(started.started);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(program / "ready")
           && std::chrono::steady_clock::now() < deadline)
        ::usleep(10000);
    ASSERT_TRUE(std::filesystem::exists(program / "ready"));
    EmulatorRuns runs;
    ASSERT_TRUE(runs.add(started, "ssf2 ", "Super Street Fighter II (US 930911)"));
    const std::vector<pid_t> asked = runs.endAll();
    ASSERT_EQ(asked.size(), 1u);
    while (!std::filesystem::exists(program / "asked")
           && std::chrono::steady_clock::now() < deadline)
        ::usleep(10000);
    EXPECT_TRUE(std::filesystem::exists(program / "asked")) << "the group was asked to end";
    runs.endWhatIsLeft(asked);
    std::vector<FinishedRun> ended;
    while (ended.empty() && std::chrono::steady_clock::now() < deadline) {
        pollfd watch{EmulatorRuns::notifier(), POLLIN, 0};
        ::poll(&watch, 1, 100);
        ended = runs.collectEnded();
    }
    EXPECT_EQ(ended.size(), 1u);
}
