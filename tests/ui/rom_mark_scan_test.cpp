// The window's side of the ROM scan, with a stand-in scanner whose every step the test decides:
// it hands over the reports the test wrote, one at a time, each next one only once the test says
// so, and then says it is done. What the window does in between (reading, stopping, watching,
// starting it again) is then seen as it happens. A test may give each start of the stand-in a
// script of its own to run first (to die, or to stop).
#include "core/roms/rom_scan_report.h"
#include "rom_fixture.h"
#include "temp_dir.h"
#include "ui/helper_reaping.h"
#include "ui/rom_mark_scan.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace tarvenor;
using namespace tarvenor::test;

namespace {

/// The state letter of a process in /proc ('T' stopped, 'Z' ended), or 0 when it is gone.
char stateOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '\0';
}

bool ended(pid_t pid)
{
    const char state = stateOf(pid);
    return state == '\0' || state == 'Z' || state == 'X';
}

/// Ended, or with SIGKILL waiting: a frozen process keeps it pending until it is thawed.
bool endedOrKilled(pid_t pid)
{
    if (ended(pid))
        return true;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
            const unsigned long long pending = std::stoull(line.substr(7), nullptr, 16);
            if (pending & (1ULL << (SIGKILL - 1)))
                return true;
        }
    }
    return false;
}

class RomMarkScanSteps : public ::testing::Test {
protected:
    RomMarkScanSteps()
    {
        // The program folder is watched for its emulator: the stand-in keeps its own files apart.
        std::filesystem::create_directories(program.path());
        std::filesystem::create_directories(disks / "unused");
        writeFile(data / "scanner",
                  "#!/bin/sh\n"
                  "d='"
                      + data.path().string()
                      + "'\n"
                        "if [ \"$1\" = --deep ]; then kind=deep; lang=$3; else kind=scan; "
                        "lang=$2; fi\n"
                        "echo \"$kind $lang $#\" >> \"$d/calls\"\n"
                        "echo \"$*\" >> \"$d/args\"\n"
                        "echo $$ > \"$d/$kind.tmp\" && mv \"$d/$kind.tmp\" \"$d/$kind.pid\"\n"
                        "echo $$ >> \"$d/$kind.pids\"\n"
                        "[ -e \"$d/$kind.sh\" ] && . \"$d/$kind.sh\"\n"
                        "n=1\n"
                        "while [ -e \"$d/$kind-$n.report\" ]; do\n"
                        "  cat \"$d/$kind-$n.report\"\n"
                        "  n=$((n+1))\n"
                        "  [ -e \"$d/$kind-$n.report\" ] || break\n"
                        // Bounded, so that a window that cannot answer meanwhile is not waited
                        // for in vain.
                        "  i=0\n"
                        "  while [ ! -e \"$d/$kind-$n.go\" ] && [ $i -lt 1200 ]; do\n"
                        "    sleep 0.05; i=$((i+1))\n"
                        "  done\n"
                        "done\n"
                        "cat \"$d/done\"\n");
        ::chmod((data / "scanner").c_str(), 0755);
        writeFile(data / "done", framedScanProgress({ScanProgress::Kind::Done, {}, {}, {}}));
    }

    /// What each start of that kind runs first; $n is how many of that kind were started, and
    /// "$place" a file with the place found (see placeFrame).
    void onStart(const std::string& kind, const std::string& script)
    {
        writeFile(data / (kind + ".sh"),
                  "n=$(wc -l < \"$d/" + kind + ".pids\")\nplace=\"$d/place\"\n" + script);
        RomPlace place;
        place.folders = {disks / "roms"};
        place.print = "place of the roms";
        writeFile(data / "place", framedScanProgress({ScanProgress::Kind::Place, place, {}, {}}));
    }
    /// Writes into file what the scanner says before it opens where.
    void openingFrame(const std::string& file, const std::filesystem::path& where,
                      const std::string& print)
    {
        writeFile(data / file, framedScanProgress({ScanProgress::Kind::Opening, {}, where, print}));
    }
    /// Forgets what the stand-in was told and did: only it and its last word stay.
    void forgetRuns()
    {
        said.clear();
        for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
            const std::string name = entry.path().filename().string();
            if (name != "scanner" && name != "done" && name != "disks")
                std::filesystem::remove_all(entry.path());
        }
    }
    /// The ids of the stand-ins of that kind, as they were started.
    std::vector<pid_t> pidsOf(const std::string& kind) const
    {
        std::istringstream in(readFile(data / (kind + ".pids")));
        std::vector<pid_t> pids;
        for (pid_t pid = 0; in >> pid;)
            pids.push_back(pid);
        return pids;
    }
    /// The lines of one of the stand-in's files.
    std::vector<std::string> linesOf(const std::string& file) const
    {
        std::istringstream in(readFile(data / file));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    /// The arguments of each start, a line each.
    std::vector<std::string> args() const { return linesOf("args"); }

    /// The report the stand-in hands over as its nth of that kind ("scan" or "deep").
    void report(const std::string& kind, int n, const std::string& text,
                std::size_t notReadThrough = 0)
    {
        RomScan scan;
        scan.scanned = true;
        scan.place.folders = {disks / "roms"};
        scan.place.print = "place " + text;
        scan.marks = RomMarks{{RomMark{true, text}}, {}};
        scan.notReadThrough = notReadThrough;
        writeFile(data / (kind + "-" + std::to_string(n) + ".report"), framedRomScan(scan));
    }
    /// Lets the stand-in go on to its nth report of that kind.
    void go(const std::string& kind, int n)
    {
        writeFile(data / (kind + "-" + std::to_string(n) + ".go"), "");
    }
    /// How the stand-in was started, a line each: kind, language, number of arguments.
    std::vector<std::string> calls() const { return linesOf("calls"); }
    /// How often the stand-in was started so.
    long called(const std::string& how) const
    {
        const std::vector<std::string> lines = calls();
        return std::count(lines.begin(), lines.end(), how);
    }
    pid_t pidOf(const std::string& kind) const
    {
        std::ifstream in(data / (kind + ".pid"));
        pid_t pid = -1;
        in >> pid;
        return pid;
    }

    std::unique_ptr<ui::RomMarkScan> startScan(ScannerTiming timing = {})
    {
        auto scan = std::make_unique<ui::RomMarkScan>(program.path(), data / "scanner",
                                                      "english.dat", nullptr, timing);
        QObject::connect(scan.get(), &ui::RomMarkScan::marksReady,
                         [this](const std::optional<RomMarks>& marks) {
                             said.push_back(marks ? marks->games.at(0).text : "(none)");
                         });
        scan->refresh();
        return scan;
    }

    /// A scan whose marks call for the deep check, and the check under way, waiting after its
    /// first report for the test to let it go on to its second.
    std::unique_ptr<ui::RomMarkScan> startDeepCheck()
    {
        report("scan", 1, "listed", 1);
        report("deep", 1, "read 1");
        report("deep", 2, "read 2");
        auto scan = startScan();
        EXPECT_TRUE(QTest::qWaitFor([&] { return said.size() == 2; }, 20000));
        EXPECT_EQ(said.back(), "read 1");
        return scan;
    }

    void expectNoThirdUntilOneGoes(const std::string& stick, const std::function<void()>& letGo);

    TempDir program;
    TempDir data;
    std::filesystem::path disks = data / "disks";
    std::vector<std::string> said; ///< the marks' first text, as each came
};

} // namespace

// Each report is taken as it comes, while the scanner goes on: none waits for the next.
TEST_F(RomMarkScanSteps, MarksComeOneAtATimeWhileTheScannerGoesOn)
{
    report("scan", 1, "first");
    report("scan", 2, "second");
    const auto scan = startScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !said.empty(); }, 20000));
    EXPECT_EQ(said, std::vector<std::string>{"first"})
        << "the first report came before the scanner was let go on";
    go("scan", 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return said.size() == 2; }, 20000));
    EXPECT_EQ(said.back(), "second");
}

// Reports that come together are shown once: each tells every title's marks, and the latest
// tells all.
TEST_F(RomMarkScanSteps, MarksThatComeTogetherAreShownOnceTheLatest)
{
    report("scan", 1, "first");
    report("scan", 2, "second");
    std::filesystem::path both = data / "scan-1.report";
    writeFile(both, readFile(both) + readFile(data / "scan-2.report"));
    std::filesystem::remove(data / "scan-2.report");
    const auto scan = startScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended(pidOf("scan")) && !said.empty(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(said, std::vector<std::string>{"second"});
}

// A game started during the deep check stops it, and the check goes on once the game has ended.
TEST_F(RomMarkScanSteps, TheDeepCheckIsStoppedForAGameAndGoesOnAfterIt)
{
    const auto scan = startDeepCheck();
    const pid_t deep = pidOf("deep");
    ASSERT_GT(deep, 1);

    scan->setGameRunning(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stateOf(deep) == 'T'; }, 10000))
        << "stopped while the game runs";
    scan->setGameRunning(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stateOf(deep) != 'T'; }, 10000))
        << "going on after the game";
    go("deep", 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return said.size() == 3; }, 20000));
    EXPECT_EQ(said.back(), "read 2");
}

// A new scan (a set copied in) ends the deep check under way and comes at once.
TEST_F(RomMarkScanSteps, ANewScanStopsTheDeepCheckUnderWay)
{
    const auto scan = startDeepCheck();
    const pid_t deep = pidOf("deep");
    ASSERT_GT(deep, 1);

    scan->refresh();
    EXPECT_TRUE(QTest::qWaitFor([&] { return said.size() >= 3; }, 10000))
        << "the new scan's marks come while the deep check would still be reading";
    EXPECT_EQ(said.size() >= 3 ? said[2] : "", "listed");
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended(deep); }, 10000)) << "the old check ended";
}

// The marks are made again in the language chosen.
TEST_F(RomMarkScanSteps, ALanguageChangeScansAgainInIt)
{
    report("scan", 1, "listed");
    const auto scan = startScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return said.size() == 1; }, 20000));
    scan->setLanguage("german.dat");
    EXPECT_TRUE(QTest::qWaitFor([&] { return said.size() == 2; }, 10000));
    EXPECT_EQ(called("scan german.dat 2"), 1);
}

// A ROM folder that is not there yet (named in mame.ini, on a disk not yet mounted) is looked in
// once it appears.
TEST_F(RomMarkScanSteps, ARomFolderThatAppearsLaterIsLookedIn)
{
    report("scan", 1, "listed");
    const auto scan = startScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return said.size() == 1; }, 20000));
    std::filesystem::create_directory(disks / "roms");
    // Asked again with the print of the place it had.
    EXPECT_TRUE(QTest::qWaitFor([&] { return called("scan english.dat 3") > 0; }, 10000));
}

// A scanner that dies before its first report (killed, out of memory) has said where the sets
// are: that folder is watched, and a set copied in is marked. No start again helps here: the
// wait for one is longer than the test.
TEST_F(RomMarkScanSteps, ASetCopiedInAfterTheScannerDiedIsMarked)
{
    std::filesystem::create_directories(disks / "roms");
    onStart("scan", "if [ $n = 1 ]; then cat \"$place\"; kill -9 $$; fi\n");
    report("scan", 1, "listed");
    const auto scan = startScan({30000, 3600 * 1000, 3600 * 1000});
    // Gone from the process table once the launcher has read all it said, and reaped it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pidsOf("scan").size() == 1; }, 20000));
    const pid_t first = pidsOf("scan").front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stateOf(first) == '\0'; }, 20000));
    EXPECT_TRUE(said.empty());

    writeFile(disks / "roms" / "ssf2.zip", "a set copied in");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !said.empty(); }, 20000)) << "the copy started a scan";
    EXPECT_EQ(said, std::vector<std::string>{"listed"});
}

// A scanner that dies, or stops and says nothing more, is ended and started again, a plain scan
// and the deep check alike: its death costs one scan.
TEST_F(RomMarkScanSteps, AScannerThatDiesOrStopsIsStartedAgain)
{
    struct Case {
        const char* name;
        const char* kind;
        const char* fault;
    };
    for (const Case& c :
         {Case{"killed", "scan", "kill -9 $$"}, Case{"stopped", "scan", "kill -STOP $$"},
          Case{"deep check killed", "deep", "kill -9 $$"},
          Case{"deep check stopped", "deep", "kill -STOP $$"}}) {
        SCOPED_TRACE(c.name);
        forgetRuns();
        const std::string kind = c.kind;
        onStart(kind, std::string("if [ $n = 1 ]; then ") + c.fault + "; fi\n");
        report("scan", 1, "listed", kind == "deep" ? 1 : 0);
        report("deep", 1, "read");
        // A stopped scanner is taken for stuck within a second in this test (a stand-in that is
        // only slow and taken for stuck is started again too), and the wait before it starts
        // again is short.
        const auto scan = startScan({1000, 10, 10});
        const std::string last = kind == "deep" ? "read" : "listed";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !said.empty() && said.back() == last; }, 30000));
        ASSERT_GE(pidsOf(kind).size(), 2u) << "started again";
        const pid_t first = pidsOf(kind).front();
        EXPECT_TRUE(QTest::qWaitFor([&] { return stateOf(first) == '\0'; }, 20000))
            << "the first one ended and reaped";
    }
}

// A scanner stuck in a dying disk outlives SIGKILL, and each one started after it sticks at the
// same spot: while two that were ended have not gone, no other starts, and the next starts once
// one of them is gone. Here the first two starts stick, are taken for stuck and ended, and cannot
// end until the test lets them: letGo.
void RomMarkScanSteps::expectNoThirdUntilOneGoes(const std::string& stick,
                                                 const std::function<void()>& letGo)
{
    onStart("scan", "if [ $n -le 2 ]; then " + stick + "; fi\n");
    const auto scan = startScan({100, 10, 10});
    ASSERT_TRUE(QTest::qWaitFor([&] { return pidsOf("scan").size() >= 2; }, 20000));
    const pid_t second = pidsOf("scan").at(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return endedOrKilled(second); }, 20000));
    // Without a bound, the next one would be started 10 ms after that.
    EXPECT_FALSE(QTest::qWaitFor([&] { return pidsOf("scan").size() > 2; }, 1500))
        << "a third started while two ended ones had not gone";
    EXPECT_EQ(pidsOf("scan").size(), 2u);

    letGo();
    EXPECT_TRUE(QTest::qWaitFor([&] { return pidsOf("scan").size() > 2; }, 30000))
        << "started again once one had gone";
    EXPECT_TRUE(QTest::qWaitFor([&] { return stateOf(second) == '\0'; }, 30000)) << "reaped";
}

// Those ended are made to look as if they could not end.
TEST_F(RomMarkScanSteps, NoScannerStartsWhileTwoEndedOnesHaveNotGone)
{
    struct Hold {
        Hold() { ui::holdReapingForTest(true); }
        ~Hold() { ui::holdReapingForTest(false); }
    };
    auto hold = std::make_unique<Hold>();
    expectNoThirdUntilOneGoes("kill -STOP $$", [&] { hold.reset(); });
}

// Frozen by the cgroup freezer, a process outlives SIGKILL until it is thawed, as one in a dying
// disk does.
TEST_F(RomMarkScanSteps, NoScannerStartsWhileTwoFrozenOnesHaveNotGone)
{
    struct Freezer {
        std::filesystem::path group =
            "/sys/fs/cgroup/freezer/tarvenor-test-" + std::to_string(::getpid());
        bool made = ::mkdir(group.c_str(), 0755) == 0;
        void set(const char* state) const { std::ofstream(group / "freezer.state") << state; }
        ~Freezer()
        {
            if (!made)
                return;
            set("THAWED");
            // The killed ones leave the group as they end.
            (void)QTest::qWaitFor([&] { return ::rmdir(group.c_str()) == 0; }, 20000);
        }
    };
    const Freezer freezer;
    if (!freezer.made)
        GTEST_SKIP() << "no cgroup freezer to make a scanner that outlives SIGKILL";
    const std::string group = freezer.group.string();
    expectNoThirdUntilOneGoes("echo $$ > '" + group + "/tasks'; echo FROZEN > '" + group
                                  + "/freezer.state'; sleep 1",
                              [&] { freezer.set("THAWED"); });
}

// A place that ends the scanner twice, the same each time, is left out of the next starts, so
// that the other marks come; once is not enough, and a place that changed is tried again.
TEST_F(RomMarkScanSteps, APlaceThatEndsTheScannerTwiceIsLeftOut)
{
    const std::filesystem::path bad = disks / "roms" / "ssf2.zip";
    openingFrame("bad", bad, "print 1");
    openingFrame("good", disks / "roms" / "ddtod.zip", "print 2");
    // Until it is told to leave it out, each start dies on it, after a good place it went past;
    // a good place is never the cause.
    onStart("scan", "case \"$*\" in *--leave-out*) ;; *) cat \"$d/good\" \"$d/bad\"; "
                    "kill -9 $$;; esac\n");
    report("scan", 1, "listed without ssf2");
    const auto scan = startScan({30000, 10, 10});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !said.empty(); }, 30000));
    EXPECT_EQ(said, std::vector<std::string>{"listed without ssf2"});
    const std::vector<std::string> starts = args();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].find("--leave-out"), std::string::npos);
    EXPECT_EQ(starts[1].find("--leave-out"), std::string::npos) << "not after one ending";
    EXPECT_EQ(starts[2], "--leave-out " + bad.string() + " print 1 " + program.path().string()
                             + " english.dat");
}

// The scanner itself says where the sets are before it opens any, names each place before it
// opens it, leaves out what it is told to, and says it is done last.
TEST(RomScanner, SaysWhereItIsAndLeavesOutWhatItIsTold)
{
    TempDir dir;
    writeFile(dir / "cps2mame-mame", "#!/bin/sh\n");
    ::chmod((dir / "cps2mame-mame").c_str(), 0755);
    std::filesystem::create_symlink("cps2mame-mame", dir / "cps2mame.exe");
    const std::filesystem::path ssf2 = dir / "roms" / "ssf2.zip";
    writeRomSet(ssf2, "ssf2", RomFill::Forged);
    writeRomSet(dir / "roms" / "qsound_hle.zip", "qsound_hle", RomFill::Forged);
    struct stat st {};
    ASSERT_EQ(::stat(ssf2.c_str(), &st), 0);
    const std::string command =
        "HOME='" + dir.path().string() + "' XDG_STATE_HOME='" + (dir / "state").string() + "' '"
        + TARVENOR_ROM_SCANNER + "' --leave-out '" + ssf2.string() + "' \"$(cat '"
        + (dir / "print").string() + "')\" '" + dir.path().string() + "' english.dat";
    // The print as the scanner spells it, from its own record when nothing is left out.
    const auto run = [](const std::string& line) {
        std::string out;
        FILE* pipe = ::popen(line.c_str(), "r");
        char buffer[4096];
        for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        if (pipe)
            ::pclose(pipe);
        return out;
    };
    writeFile(dir / "print", "nothing");
    std::string printOfSsf2;
    const auto heardIn = [&](std::string stream) {
        std::vector<std::string> heard;
        for (FrameTaken frame = takeRomScanFrame(stream); frame.complete;
             frame = takeRomScanFrame(stream)) {
            if (frame.scan && frame.scan->marks)
                heard.push_back("marks " + frame.scan->marks->games.at(0).text);
            else if (frame.progress && frame.progress->kind == ScanProgress::Kind::Place)
                heard.push_back("place");
            else if (frame.progress && frame.progress->kind == ScanProgress::Kind::Opening) {
                heard.push_back(frame.progress->where.empty()
                                    ? "through"
                                    : "opening " + frame.progress->where.filename().string());
                if (frame.progress->where == ssf2)
                    printOfSsf2 = frame.progress->print;
            } else if (frame.progress && frame.progress->kind == ScanProgress::Kind::Done)
                heard.push_back("done");
        }
        return heard;
    };
    // Through with each place listed before it does anything else (looks at the next one,
    // keeps the cache, judges the sets): an end there is not that place's. A place read through
    // is done with once its marks are told.
    const auto throughWithEach = [](const std::vector<std::string>& heard) {
        for (std::size_t i = 0; i < heard.size(); ++i) {
            if (heard[i].starts_with("opening ")) {
                EXPECT_TRUE(i + 1 < heard.size()
                            && (heard[i + 1] == "through" || heard[i + 1].starts_with("marks ")))
                    << heard[i];
            }
        }
    };
    std::vector<std::string> heard;
    for (const bool leaveOut : {false, true}) {
        SCOPED_TRACE(leaveOut ? "left out" : "all");
        heard = heardIn(run(command));
        throughWithEach(heard);
        ASSERT_GE(heard.size(), 3u);
        EXPECT_EQ(heard.front(), "place");
        EXPECT_EQ(heard.back(), "done");
        const bool openedSsf2 =
            std::find(heard.begin(), heard.end(), "opening ssf2.zip") != heard.end();
        EXPECT_NE(openedSsf2, leaveOut);
        EXPECT_NE(std::find(heard.begin(), heard.end(), "opening qsound_hle.zip"), heard.end());
        EXPECT_EQ(heard[heard.size() - 2].find("marks roms/ssf2.zip was not checked") == 0,
                  leaveOut)
            << heard[heard.size() - 2];
        // Kept nowhere this time, so that the next run opens it again unless told not to.
        std::filesystem::remove_all(dir / "state");
        writeFile(dir / "print", printOfSsf2);
    }
    // The deep check, which reads each place through in turn, is through with each as well.
    heard = heardIn(run("HOME='" + dir.path().string() + "' XDG_STATE_HOME='"
                        + (dir / "state").string() + "' '" + TARVENOR_ROM_SCANNER + "' --deep '"
                        + dir.path().string() + "' english.dat"));
    EXPECT_GE(std::count(heard.begin(), heard.end(), "opening ssf2.zip"), 2) << "listed, read";
    throughWithEach(heard);
}

// The deep check and the snapshot reader end with the launcher that reads them, even one that was
// killed: they never go on reading the disk for no one.
TEST(HelperPrograms, EndWithTheLauncherThatStartedThem)
{
    TempDir dir;
    writeFile(dir / "cps2mame-mame", "#!/bin/sh\n");
    ::chmod((dir / "cps2mame-mame").c_str(), 0755);
    std::filesystem::create_symlink("cps2mame-mame", dir / "cps2mame.exe");
    writeRomSet(dir / "roms" / "ssf2.zip", "ssf2", RomFill::Forged);
    writeRomSet(dir / "roms" / "qsound_hle.zip", "qsound_hle", RomFill::Forged);
    // What the helper writes goes into a pipe that is full and that no one reads, but that stays
    // open: the helper waits there for ever, unless it ends with the launcher.
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string filler(4096, 'x');
    while (::write(report[1], filler.data(), filler.size()) > 0) {
    }
    // Everything the stand-in launcher needs is made before it forks: it only starts the helper.
    ::fcntl(report[1], F_SETFL, ::fcntl(report[1], F_GETFL) & ~O_NONBLOCK);
    std::vector<std::string> environment = {"HOME=" + dir.path().string(),
                                            "XDG_STATE_HOME=" + (dir / "state").string()};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text(*variable);
        if (!text.starts_with("HOME=") && !text.starts_with("XDG_STATE_HOME="))
            environment.emplace_back(text);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
    std::string program = dir.path().string();
    // Each says that it ends with its launcher before it takes its own priority.
    struct Helper {
        const char* path;
        std::vector<std::string> args;
        std::function<bool(pid_t)> prioritySet;
    };
    const Helper helpers[] = {
        {TARVENOR_ROM_SCANNER,
         {"tarvenor-rom-scan", "--deep", program, "english.dat"},
         [](pid_t pid) { return ::sched_getscheduler(pid) == SCHED_IDLE; }},
        {TARVENOR_SNAPSHOT_READER,
         {"tarvenor-snapshot-reader", program, "ssf2 "},
         [](pid_t pid) { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(pid)) == 10; }},
    };
    for (const Helper& helper : helpers) {
        SCOPED_TRACE(helper.path);
        std::vector<std::string> args = helper.args;
        std::vector<char*> argv;
        for (std::string& word : args)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        int told[2];
        ASSERT_EQ(::pipe2(told, O_CLOEXEC), 0);
        const pid_t launcher = ::fork();
        ASSERT_GE(launcher, 0);
        if (launcher == 0) {
            // A stand-in for the launcher: it starts the helper, says its id, and waits.
            pid_t scanner = -1;
            if (::posix_spawn(&scanner, helper.path, &actions, nullptr, argv.data(), envp.data())
                != 0)
                _exit(1);
            [[maybe_unused]] const auto said = ::write(told[1], &scanner, sizeof scanner);
            for (;;)
                ::pause();
        }
        ::close(told[1]);
        pid_t scanner = -1;
        ASSERT_EQ(::read(told[0], &scanner, sizeof scanner), static_cast<ssize_t>(sizeof scanner));
        ::close(told[0]);
        ASSERT_GT(scanner, 1);
        // Whatever the test comes to, the helper does not outlive it.
        const std::unique_ptr<pid_t, void (*)(pid_t*)> endAtLast(
            &scanner, [](pid_t* p) { ::kill(*p, SIGKILL); });
        // Once at its priority, it has said that it ends with its launcher.
        EXPECT_TRUE(QTest::qWaitFor([&] { return helper.prioritySet(scanner); }, 60000));
        ::kill(launcher, SIGKILL);
        ::waitpid(launcher, nullptr, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended(scanner); }, 60000))
            << "the helper ended with the launcher";
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(report[0]);
    ::close(report[1]);
}
