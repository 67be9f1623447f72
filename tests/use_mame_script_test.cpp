// use-mame.sh in a program folder: makes its link, and removes only a link it made.
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

using tarvenor::test::readFile;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;

namespace {

// Runs the copied script through sh with its output discarded. It returns the exit code, or -1
// when sh did not exit normally. The arguments are inserted unquoted.
int runScript(const TempDir& folder, const std::string& arguments)
{
    const std::string command =
        "sh '" + (folder / "use-mame.sh").string() + "' " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(UseMameScript, LinksTheEmulatorToTheAdapterAndUndoesOnlyItsOwnLink)
{
    TempDir folder;
    std::filesystem::copy_file(TARVENOR_SOURCE_DIR "/packaging/use-mame.sh",
                               folder / "use-mame.sh");
    // The script is placed next to a file named cps2mame-mame, which is what the link should point
    // at.
    writeFile(folder / "cps2mame-mame", "adapter");
    const auto link = folder / "cps2mame.exe";

    // The first run makes the relative link cps2mame.exe to cps2mame-mame and a roms folder. A
    // repeat run must also succeed.
    EXPECT_EQ(runScript(folder, ""), 0);
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), "cps2mame-mame");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "roms")) << "the sets' folder is made";
    EXPECT_EQ(runScript(folder, ""), 0) << "a second run changes nothing";
    EXPECT_EQ(runScript(folder, "--undo"), 0);
    // symlink_status looks at the link itself, so a dangling link still counts as present, where
    // plain exists would follow it.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_EQ(runScript(folder, "--undo"), 0) << "nothing left to undo";

    // A player's own emulator is never replaced or removed.
    writeFile(link, "a real cps2mame.exe");
    EXPECT_NE(runScript(folder, ""), 0);
    EXPECT_NE(runScript(folder, "--undo"), 0);
    EXPECT_EQ(readFile(link), "a real cps2mame.exe");
    std::filesystem::remove(link);
    // A link the script did not make, because it points elsewhere, is not removed by undo. An
    // unknown option fails too.
    std::filesystem::create_symlink("/somewhere/else", link);
    EXPECT_NE(runScript(folder, "--undo"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(runScript(folder, "--bogus"), 0);
}

TEST(UseMameScript, InstalledForEveryUserLinksInThePlayersOwnFolder)
{
    // Lays out a system install under a fake root: the script and a system-install marker in
    // usr/lib/tarvenor, reached through a relative link in usr/games.
    TempDir root;
    const auto program = root / "usr/lib/tarvenor";
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(root / "usr/games");
    std::filesystem::copy_file(TARVENOR_SOURCE_DIR "/packaging/use-mame.sh",
                               program / "use-mame.sh");
    // The owner can execute the script, so the usr/games link runs it directly, without sh in
    // front.
    std::filesystem::permissions(program / "use-mame.sh", std::filesystem::perms::owner_all);
    writeFile(program / "cps2mame-mame", "adapter");
    writeFile(program / "system-install", "");
    std::filesystem::create_symlink("../lib/tarvenor/use-mame.sh",
                                    root / "usr/games/tarvenor-use-mame");
    struct Case {
        const char* name;
        std::string environment;
        std::filesystem::path own;
    };
    // An unset or relative XDG_DATA_HOME falls back to HOME/.local/share. An absolute one is used
    // as given, with tarvenor appended.
    const Case cases[] = {
        {"XDG_DATA_HOME unset", "unset XDG_DATA_HOME; ", root / "home/.local/share/tarvenor"},
        {"XDG_DATA_HOME relative", "XDG_DATA_HOME=data ", root / "home/.local/share/tarvenor"},
        {"XDG_DATA_HOME set", "XDG_DATA_HOME='" + (root / "data").string() + "' ",
         root / "data/tarvenor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = [&](const std::string& arguments) {
            // The command starts from / and wraps everything in sh -c with double quotes, so unset
            // and the variable assignments run as shell statements. The inner paths are
            // single-quoted.
            const std::string command = "cd / && HOME='" + (root / "home").string() + "' "
                                        + c.environment + "'"
                                        + (root / "usr/games/tarvenor-use-mame").string() + "' "
                                        + arguments + " >/dev/null 2>&1";
            const int status = std::system(("sh -c \"" + command + "\"").c_str());
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };
        ASSERT_EQ(run(""), 0);
        ASSERT_TRUE(std::filesystem::is_symlink(c.own / "cps2mame.exe"));
        // In a system install, the link target is the absolute path into the program folder.
        EXPECT_EQ(std::filesystem::read_symlink(c.own / "cps2mame.exe"), program / "cps2mame-mame");
        EXPECT_TRUE(std::filesystem::is_directory(c.own / "roms"));
        // The program folder gets neither a link nor a roms folder.
        EXPECT_FALSE(
            std::filesystem::exists(std::filesystem::symlink_status(program / "cps2mame.exe")))
            << "the installed folder is never written";
        EXPECT_FALSE(std::filesystem::exists(program / "roms"));
        EXPECT_EQ(run("--undo"), 0);
        EXPECT_FALSE(
            std::filesystem::exists(std::filesystem::symlink_status(c.own / "cps2mame.exe")));
    }
}
