// The adapter program itself, with a stand-in mame on PATH that writes down what it was given:
// the refusal without a game, the words it passes and drops, and the ROM path it reads from
// mame.ini. The real MAME runs in the peer test.
#include "run_program.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarvenor::test;

namespace {

/// A program folder with the adapter, and a folder on PATH with a mame that records its words,
/// one a line, in mame-words.txt of the folder it runs in.
struct AdapterFixture {
    TempDir program;
    TempDir bin;
    TempDir home;

    AdapterFixture()
    {
        std::filesystem::copy_file(TARVENOR_ADAPTER, program / "cps2mame-mame");
        writeFile(bin / "mame",
                  "#!/bin/sh\nfor w in \"$@\"; do echo \"$w\"; done > mame-words.txt\n"
                  "exit 4\n");
        ::chmod((bin / "mame").c_str(), 0755);
    }

    int run(const std::vector<std::string>& words, std::string* output) const
    {
        std::vector<std::string> argv{(program / "cps2mame-mame").string()};
        argv.insert(argv.end(), words.begin(), words.end());
        return runProgram(argv, {"PATH=" + bin.path().string(), "HOME=" + home.path().string()}, {},
                          program.path(), output);
    }

    std::vector<std::string> mameWords() const
    {
        std::vector<std::string> words;
        std::string text = readFile(program / "mame-words.txt");
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            words.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return words;
    }

    std::string rompathGiven() const
    {
        const std::vector<std::string> words = mameWords();
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            if (words[i] == "-rompath")
                return words[i + 1];
        }
        return "(none)";
    }
};

bool has(const std::vector<std::string>& words, const std::string& word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

} // namespace

TEST(MameAdapter, WithoutAGameItRefusesAndMameNeverRuns)
{
    AdapterFixture adapter;
    std::string output;
    EXPECT_EQ(adapter.run({"-noscanlines", "-nowindow", "-nohws", "-max"}, &output), 2);
    EXPECT_NE(output.find("cps2mame-mame: No game chosen"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(adapter.program / "mame-words.txt"));
}

TEST(MameAdapter, PassesTheGameAndKnownWordsAndDropsTheRest)
{
    AdapterFixture adapter;
    std::string output;
    EXPECT_EQ(
        adapter.run({"mvc", "-ddraw", "-nohws", "-max", "-autoboot_script", "x.lua"}, &output), 4)
        << "mame's own exit status comes back";
    const std::vector<std::string> words = adapter.mameWords();
    ASSERT_FALSE(words.empty()) << output;
    EXPECT_EQ(words.front(), "mvscu") << "MAME's name for the set";
    EXPECT_TRUE(has(words, "-skip_gameinfo"));
    EXPECT_TRUE(has(words, "-nofilter"));
    EXPECT_FALSE(has(words, "-ddraw"));
    EXPECT_FALSE(has(words, "-autoboot_script")) << "no word that runs a script";
    EXPECT_FALSE(has(words, "x.lua"));
}

TEST(MameAdapter, TheRomPathOfTheUsersMameIniFollowsTheFoldersRoms)
{
    AdapterFixture adapter;
    std::filesystem::create_directories(adapter.home / ".mame");
    writeFile(adapter.home / ".mame" / "mame.ini", "rompath\t/my/roms;/more/roms\n");
    std::string output;
    adapter.run({"ssf2", "-max"}, &output);
    EXPECT_EQ(adapter.rompathGiven(), "roms;/my/roms;/more/roms") << output;
}

// Debian's own mame.ini speaks where the user has none: seen through a mount namespace of the
// test's own, so that the machine's /etc is never touched.
TEST(MameAdapter, WithoutTheUsersMameIniTheSystemsIsRead)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a mount namespace";
    AdapterFixture adapter;
    TempDir etc;
    std::filesystem::create_directories(etc / "mame");
    writeFile(etc / "mame" / "mame.ini", "rompath $HOME/mame/roms;/usr/share/games/mame/roms\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // /etc as the test lays it out, in this child alone.
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount(etc.path().c_str(), "/etc", nullptr, MS_BIND, nullptr) != 0)
            _exit(77);
        std::string output;
        adapter.run({"ssf2", "-max"}, &output);
        _exit(adapter.rompathGiven() == "roms;$HOME/mame/roms;/usr/share/games/mame/roms" ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no mount namespace could be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the ROM path of /etc/mame/mame.ini";
}
