// Runs a real Windows program through a real Wine, as a player's cps2mame.exe would run.
#include "core/runs/emulator_runs.h"
#include "platform/processes/process_group.h"
#include "platform/processes/process_starter.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace tarvenor;
using tarvenor::test::readFile;
using tarvenor::test::TempDir;

namespace {

constexpr const char* kCompiler = "x86_64-w64-mingw32-gcc";
constexpr const char* kCompiler32 = "i686-w64-mingw32-gcc";

bool onPath(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

bool wine32Installed()
{
    return std::system("dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok "
                       "installed'")
           == 0;
}

std::string compileStandIn(const char* compiler, const std::filesystem::path& exe,
                           const char* source = "startup_recorder.c")
{
    return std::string(compiler) + " -O2 -o '" + exe.string() + "' '" + TARVENOR_PEERS_DIR + "/"
           + source + "'";
}

/// The processes whose command line names something in folder: through Wine, a Windows
/// program's processes carry its Windows path, Z: and the Unix folder.
std::vector<std::string> processesNaming(const std::filesystem::path& folder)
{
    std::string windowsFolder = "Z:" + folder.string();
    for (char& c : windowsFolder)
        c = c == '/' ? '\\' : c;
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string line = readFile(entry.path() / "cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (line.find(windowsFolder) != std::string::npos
            || line.find(folder.string()) != std::string::npos)
            found.push_back(name + ": " + line);
    }
    return found;
}

/// What winedbg lists of the prefix's Windows processes.
std::string windowsProcesses()
{
    std::string text;
    if (FILE* list = ::popen("winedbg --command 'info proc' 2>/dev/null", "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, list)) > 0;)
            text.append(buffer, n);
        ::pclose(list);
    }
    return text;
}

} // namespace

TEST(RealWine, WindowsProgramStartsMaximizedInItsOwnFolderWithTheSameWords)
{
    std::string missing;
    if (findWine(::getenv("PATH")).empty())
        missing += " wine (Debian package wine)";
    if (!onPath(kCompiler))
        missing += std::string(" ") + kCompiler + " (Debian package gcc-mingw-w64-x86-64)";
    if (!missing.empty())
        GTEST_SKIP() << "missing:" << missing << "; scripts/check-wine.sh installs them";

    TempDir program;
    TempDir elsewhere;
    // The program folder as the launcher has it: the game starts through the log keeper.
    std::filesystem::copy_file(TARVENOR_LOG_KEEPER, program / "tarvenor-log-keeper");
    const std::filesystem::path exe = program / "cps2mame.exe";
    const std::string compile = compileStandIn(kCompiler, exe);
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
    ::chmod(exe.c_str(), 0644); // as unpacked from a Windows archive: no run bit

    const auto oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.path());
    const StartResult result =
        DetachedProcessStarter(program.path()).start({"cps2mame.exe", {"ssf2", "-nohws", "-max"}});
    std::filesystem::current_path(oldCwd);
    ASSERT_TRUE(result.started) << result.failure;
    EmulatorRuns runs;
    ASSERT_TRUE(runs.add(result, "ssf2 ", "Super Street Fighter II (US 930911)"));

    // A new Wine prefix takes a while to set itself up before the program runs.
    const std::filesystem::path record = program / "startup.txt";
    for (int waited = 0; waited < 240 && !std::filesystem::exists(record); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(std::filesystem::exists(record)) << "the program never ran";

    const std::string text = readFile(record);
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = text.find('\n', pos);
        lines.push_back(text.substr(pos, end - pos));
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_TRUE(lines[0].ends_with("ssf2 -nohws -max")) << lines[0];
    EXPECT_NE(lines[0].find("cps2mame.exe"), std::string::npos) << lines[0];
    // Wine shows the Unix folder through its Z: drive.
    std::string expectedFolder = "Z:" + program.path().string();
    for (char& c : expectedFolder)
        c = c == '/' ? '\\' : c;
    EXPECT_EQ(lines[1], expectedFolder);
    EXPECT_EQ(lines[2], "3") << "SW_SHOWMAXIMIZED is 3";

    // wine start /wait ends with the program's own exit status.
    std::vector<FinishedRun> ended;
    for (int waited = 0; waited < 600 && ended.empty(); ++waited) {
        pollfd watch{EmulatorRuns::notifier(), POLLIN, 0};
        ::poll(&watch, 1, 100);
        ended = runs.collectEnded();
    }
    ASSERT_EQ(ended.size(), 1u) << "Wine never ended";
    EXPECT_TRUE(WIFEXITED(ended[0].status) && WEXITSTATUS(ended[0].status) == 7)
        << "status " << ended[0].status << "\n"
        << ended[0].output;
}

// A 32-bit Windows program, as players' cps2mame.exe is: it runs when Wine has its 32-bit part,
// and is refused, with the commands that install it, when it has not.
TEST(RealWine, A32BitProgramRunsOnlyWithWine32AndOtherwiseSaysHowToGetIt)
{
    if (findWine(::getenv("PATH")).empty() || !onPath(kCompiler32))
        GTEST_SKIP() << "needs wine and " << kCompiler32 << "; scripts/check-wine.sh installs them";
    TempDir program;
    const std::filesystem::path exe = program / "cps2mame.exe";
    const std::string compile = compileStandIn(kCompiler32, exe);
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
    const StartResult result = DetachedProcessStarter(program.path()).start({"cps2mame.exe", {}});
    if (wine32Installed()) {
        EXPECT_TRUE(result.started) << result.failure;
        return;
    }
    EXPECT_FALSE(result.started);
    for (const char* part :
         {"32-bit Windows program", "dpkg --add-architecture i386", "apt install wine32:i386"})
        EXPECT_NE(result.failure.find(part), std::string::npos) << result.failure;
}

// Quitting from the pad through Wine ends the Windows program and its child, not only the
// "wine start" that waits for it: with /b they stay in the game's process group.
TEST(RealWine, EndingTheGamesGroupEndsTheWindowsProgramAndLeavesNothingInWine)
{
    if (findWine(::getenv("PATH")).empty() || !onPath(kCompiler))
        GTEST_SKIP() << "needs wine and " << kCompiler << "; scripts/check-wine.sh installs them";
    TempDir program;
    std::filesystem::copy_file(TARVENOR_LOG_KEEPER, program / "tarvenor-log-keeper");
    const std::filesystem::path exe = program / "cps2mame.exe";
    const std::string compile = compileStandIn(kCompiler, exe, "quit_stand_in.c");
    ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
    const StartResult result = DetachedProcessStarter(program.path()).start({"cps2mame.exe", {}});
    ASSERT_TRUE(result.started) << result.failure;
    EmulatorRuns runs;
    ASSERT_TRUE(runs.add(result, "ssf2 ", "Super Street Fighter II (US 930911)"));
    for (int waited = 0; waited < 240 && !std::filesystem::exists(program / "running.txt");
         ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(std::filesystem::exists(program / "running.txt")) << "the program never ran";
    ASSERT_GE(processesNaming(program.path()).size(), 2u) << "the program and its child";
    ASSERT_NE(windowsProcesses().find("cps2mame.exe"), std::string::npos)
        << "winedbg lists the program";

    const std::vector<pid_t> asked = runs.endAll();
    ASSERT_EQ(asked.size(), 1u);
    std::vector<FinishedRun> ended;
    for (int waited = 0; waited < 300 && ended.empty(); ++waited) {
        pollfd watch{EmulatorRuns::notifier(), POLLIN, 0};
        ::poll(&watch, 1, 100);
        ended = runs.collectEnded();
    }
    ASSERT_EQ(ended.size(), 1u) << "the end was never heard";
    EXPECT_TRUE(ended[0].quitByPlayer);
    // What Wine's processes need to go once the program has ended, before anything is judged.
    for (int waited = 0; waited < 50 && !processesNaming(program.path()).empty(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<std::string> left = processesNaming(program.path());
    EXPECT_TRUE(left.empty()) << left.front();
    // The log keeper reads on while a Wine server it started holds the log; the server ends a
    // few seconds after the prefix's last program.
    for (int waited = 0; waited < 100 && groupHasProcesses(asked[0]); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(groupHasProcesses(asked[0])) << "the polite end was enough";
    EXPECT_EQ(windowsProcesses().find("cps2mame.exe"), std::string::npos) << windowsProcesses();
}
