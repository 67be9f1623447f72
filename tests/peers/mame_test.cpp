// The adapter against Debian's real MAME: every catalogue romset and a set of launch option
// combinations must reach "required files are missing" (exit code 2) without ROMs, never
// "unknown option" (6) or "no such system" (5).
#include "catalogue.h"
#include "command_line.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace tarvenor;
using tarvenor::test::TempDir;

namespace {

bool mameInstalled()
{
    if (::access("/usr/games/mame", X_OK) == 0)
        return true;
    return std::system("command -v mame >/dev/null 2>&1") == 0;
}

/// Runs the adapter with the launcher's words and MAME's headless words in folder; its exit code.
int runAdapter(const std::vector<std::string>& launcherWords, const std::filesystem::path& folder)
{
    std::vector<std::string> words{"cps2mame-mame"};
    words.insert(words.end(), launcherWords.begin(), launcherWords.end());
    for (const char* word : {"-video", "none", "-sound", "none", "-seconds_to_run", "1"})
        words.emplace_back(word);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int err = ::posix_spawn(&pid, TARVENOR_ADAPTER, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(RealMame, EveryCatalogueRomsetIsKnownAndOnlyItsFilesAreMissing)
{
    if (!mameInstalled())
        GTEST_SKIP() << "mame is not installed (Debian package mame); scripts/check-mame.sh "
                        "installs it";
    TempDir folder;
    std::set<std::string> tried;
    for (const GameEntry& entry : kCatalogue) {
        const std::string token(entry.token.substr(0, entry.token.find(' ')));
        if (!tried.insert(token).second)
            continue;
        EXPECT_EQ(runAdapter({token, "-noscanlines", "-nowindow", "-nohws", "-max"}, folder.path()),
                  2)
            << token;
    }
}

TEST(RealMame, LaunchOptionCombinationsAreAllAccepted)
{
    if (!mameInstalled())
        GTEST_SKIP() << "mame is not installed (Debian package mame); scripts/check-mame.sh "
                        "installs it";
    TempDir folder;
    struct Case {
        const char* name;
        int resolution;
        std::array<bool, 6> checks;
        const char* soundcard;
        const char* soundrate;
        const char* joytype;
    };
    const Case cases[] = {
        {"everything off", -1, {}, "", "", ""},
        {"the worked example",
         3,
         {true, false, true, false, false, true},
         "-soundcard 1",
         "-sr 22050",
         ""},
        {"everything on",
         5,
         {true, true, true, true, true, true},
         "-soundcard 0",
         "-sr 44100",
         "6button"},
        {"stored oddities", 1, {false, true, true, true, false, false}, "7", "-sr x", ""},
        {"sound without values", 0, {false, false, true, false, true, true}, "", "", ""},
    };
    for (const Case& c : cases) {
        LaunchControls controls;
        if (c.resolution >= 0)
            controls.resolution[static_cast<std::size_t>(c.resolution)] = true;
        controls.checks = c.checks;
        const LaunchPlan plan = buildLaunch(controls, "mvc ", c.soundcard, c.soundrate, c.joytype);
        EXPECT_EQ(runAdapter(commandFromLine(plan.cmdline).arguments, folder.path()), 2)
            << c.name << ": " << plan.cmdline;
    }
}
