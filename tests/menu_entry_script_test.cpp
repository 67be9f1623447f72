// The menu entry and the MAME switch, for every folder name a player's unpacked folder can have:
// the entry passes desktop-file-validate and gio launch starts the launcher in that folder,
// use-mame.sh links inside it, and --remove leaves the home folder as it was.
// With TARVENOR_PACKAGE_DIR set, the scripts and desktop files come from that unpacked release.
#include "run_program.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using tarvenor::test::readFile;
using tarvenor::test::runProgram;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;

namespace {

/// Runs argv with HOME set to home (and no XDG_DATA_HOME); its exit code, output in *output.
int run(const std::vector<std::string>& argv, const std::filesystem::path& home,
        std::string* output)
{
    return runProgram(argv, {"HOME=" + home.string()}, {"XDG_DATA_HOME"}, {}, output);
}

/// Everything below dir, as paths relative to it.
std::set<std::string> treeOf(const std::filesystem::path& dir)
{
    std::set<std::string> tree;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        tree.insert(std::filesystem::relative(it->path(), dir).string());
    return tree;
}

/// Lays out an unpacked program folder: the scripts, the desktop files and a stand-in launcher
/// that writes the path it was started as into ran.
void layOut(const std::filesystem::path& folder, const std::filesystem::path& ran)
{
    const char* package = std::getenv("TARVENOR_PACKAGE_DIR");
    const std::filesystem::path from = package ? package : TARVENOR_SOURCE_DIR "/packaging";
    std::filesystem::create_directories(folder / "desktop");
    for (const char* script : {"install-menu-entry.sh", "use-mame.sh"})
        std::filesystem::copy_file(from / script, folder / script);
    const std::filesystem::path desktop = package ? from / "desktop" : from;
    std::filesystem::copy_file(desktop / "org.example.tarvenor.desktop",
                               folder / "desktop" / "org.example.tarvenor.desktop");
    std::filesystem::copy(package ? from / "desktop" / "icons"
                                  : std::filesystem::path(TARVENOR_SOURCE_DIR "/assets/icons"),
                          folder / "desktop" / "icons", std::filesystem::copy_options::recursive);
    // Written whole, then renamed: a test that sees the file sees all of it.
    writeFile(folder / "tarvenor", "#!/bin/sh\nprintf '%s' \"$0\" > '" + ran.string()
                                       + ".tmp' && mv '" + ran.string() + ".tmp' '" + ran.string()
                                       + "'\n");
    writeFile(folder / "cps2mame-mame", "adapter");
    ::chmod((folder / "tarvenor").c_str(), 0755);
}

} // namespace

TEST(MenuEntry, EveryFolderNameGivesAWorkingEntryAndACleanRemoval)
{
    struct Case {
        const char* name;
        std::string folder;
    };
    std::string longPath;
    for (int i = 0; i < 14; ++i)
        longPath += (i ? "/" : "") + std::string(200, static_cast<char>('a' + i));
    const Case cases[] = {
        {"blanks, $, backticks, quotes and \\", "my games $HOME `id` \"q\" 'a' \\n \\"},
        {"a percent sign", "100% arcade %f %%"},
        {"a tab", "tab\there"},
        {"a trailing line break", "tail\n"},
        {"a line break inside", "two\nlines"},
        {"a byte that is not UTF-8", "caf\xe9 \xff"},
        {"a very long path", longPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const std::filesystem::path home = root / "home";
        const std::filesystem::path folder = root / c.folder;
        const std::filesystem::path ran = root / "ran";
        std::filesystem::create_directories(home);
        layOut(folder, ran);
        const std::set<std::string> rootBefore = treeOf(root.path());
        std::string output;

        ASSERT_EQ(run({"sh", (folder / "install-menu-entry.sh").string()}, home, &output), 0)
            << output;
        const std::filesystem::path entry =
            home / ".local/share/applications/org.example.tarvenor.desktop";
        ASSERT_TRUE(std::filesystem::exists(entry));
        EXPECT_EQ(run({"desktop-file-validate", entry.string()}, home, &output), 0) << output;
        EXPECT_EQ(run({"gio", "launch", entry.string()}, home, &output), 0) << output;
        for (int tries = 0; tries < 200 && !std::filesystem::exists(ran); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(readFile(ran), (folder / "tarvenor").string())
            << "the menu entry starts the launcher in its own folder";

        EXPECT_EQ(run({"sh", (folder / "use-mame.sh").string()}, home, &output), 0) << output;
        EXPECT_TRUE(std::filesystem::is_symlink(folder / "cps2mame.exe"));
        EXPECT_TRUE(std::filesystem::is_directory(folder / "roms"));

        EXPECT_EQ(
            run({"sh", (folder / "install-menu-entry.sh").string(), "--remove"}, home, &output), 0)
            << output;
        std::set<std::string> left = treeOf(home);
        std::erase_if(left, [](const std::string& p) { return p.starts_with(".cache"); });
        EXPECT_EQ(left, std::set<std::string>{}) << "--remove leaves nothing";
        // Nothing was made beside the folder: no sibling with a shortened name.
        std::set<std::string> rootAfter = treeOf(root.path());
        std::erase_if(rootAfter, [&](const std::string& p) {
            return rootBefore.count(p) || p == "ran" || p == "output.txt" || p.starts_with("home")
                   || (folder / "cps2mame.exe").string().ends_with(p)
                   || (folder / "roms").string().ends_with(p);
        });
        EXPECT_EQ(rootAfter, std::set<std::string>{});
    }
}

TEST(MenuEntry, RemoveKeepsWhatWasThereBefore)
{
    TempDir root;
    const std::filesystem::path home = root / "home";
    const std::filesystem::path folder = root / "Tarvenor";
    layOut(folder, root / "ran");
    // A desktop in use: its own applications, icons and caches are there already.
    writeFile(home / ".local/share/applications/other.desktop", "[Desktop Entry]\n");
    writeFile(home / ".local/share/applications/mimeinfo.cache", "[MIME Cache]\n");
    writeFile(home / ".local/share/icons/hicolor/48x48/apps/other.png", "png");
    const std::set<std::string> before = treeOf(home);
    std::string output;
    ASSERT_EQ(run({"sh", (folder / "install-menu-entry.sh").string()}, home, &output), 0) << output;
    ASSERT_EQ(run({"sh", (folder / "install-menu-entry.sh").string()}, home, &output), 0)
        << "a second install: " << output;
    ASSERT_EQ(run({"sh", (folder / "install-menu-entry.sh").string(), "--remove"}, home, &output),
              0)
        << output;
    EXPECT_EQ(treeOf(home), before);
    EXPECT_EQ(readFile(home / ".local/share/applications/mimeinfo.cache"), "[MIME Cache]\n");
}

// A relative XDG_DATA_HOME means nothing, as the XDG rules say: the entry goes to the home
// folder's data folder, and nothing is made under the folder the script was started from.
TEST(MenuEntry, ARelativeDataFolderIsIgnored)
{
    TempDir root;
    const std::filesystem::path home = root / "home";
    const std::filesystem::path folder = root / "Tarvenor";
    const std::filesystem::path cwd = root / "cwd";
    layOut(folder, root / "ran");
    std::filesystem::create_directories(cwd);
    std::string output;
    ASSERT_EQ(runProgram({"sh", (folder / "install-menu-entry.sh").string()},
                         {"HOME=" + home.string(), "XDG_DATA_HOME=relative/data"}, {}, cwd,
                         &output),
              0)
        << output;
    EXPECT_TRUE(std::filesystem::exists(home / ".local/share/tarvenor"));
    EXPECT_TRUE(std::filesystem::is_empty(cwd)) << "nothing under the current folder";
}

// Any spelling of an absolute data folder names the same folders: a trailing slash, "//", "."
// and "..", for the install and for --remove alike.
TEST(MenuEntry, AnyAbsoluteSpellingOfTheDataFolderWorks)
{
    for (const std::string spelling : {"/data/", "//data", "/./data", "/x/../data", "/data//"}) {
        SCOPED_TRACE(spelling);
        TempDir root;
        const std::filesystem::path home = root / "home";
        const std::filesystem::path folder = root / "Tarvenor";
        layOut(folder, root / "ran");
        std::filesystem::create_directories(home);
        const std::string dataHome = home.string() + spelling;
        const std::vector<std::string> set{"HOME=" + home.string(), "XDG_DATA_HOME=" + dataHome};
        std::string output;
        ASSERT_EQ(
            runProgram({"sh", (folder / "install-menu-entry.sh").string()}, set, {}, {}, &output),
            0)
            << output;
        EXPECT_TRUE(
            std::filesystem::exists(home / "data/applications/org.example.tarvenor.desktop"));
        ASSERT_EQ(runProgram({"sh", (folder / "install-menu-entry.sh").string(), "--remove"}, set,
                             {}, {}, &output),
                  0)
            << output;
        EXPECT_EQ(treeOf(home), std::set<std::string>{}) << "--remove leaves nothing";
    }
}

// An install that stops half way, at a menu folder the player cannot write, has already noted
// all it made: --remove takes it away.
TEST(MenuEntry, AnInstallStoppedHalfWayIsRemovedWhole)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the script as another user";
    TempDir root;
    ::chmod(root.path().c_str(), 0755);
    const std::filesystem::path home = root / "home";
    const std::filesystem::path folder = root / "Tarvenor";
    layOut(folder, root / "ran");
    std::filesystem::create_directories(home / ".local/share/applications");
    ::chmod((home / ".local/share/applications").c_str(), 0555);
    for (const char* path :
         {"home", "home/.local", "home/.local/share", "home/.local/share/applications"})
        ::chown((root / path).c_str(), 65534, 65534);
    const std::set<std::string> before = treeOf(home);
    auto asNobody = [&](std::vector<std::string> argv, std::string* output) {
        argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        return runProgram(argv, {"HOME=" + home.string()}, {"XDG_DATA_HOME"}, {}, output);
    };
    std::string output;
    EXPECT_NE(asNobody({"sh", (folder / "install-menu-entry.sh").string()}, &output), 0)
        << "the menu folder cannot be written: " << output;
    EXPECT_NE(treeOf(home), before) << "the icons were made before the stop";
    EXPECT_EQ(asNobody({"sh", (folder / "install-menu-entry.sh").string(), "--remove"}, &output), 0)
        << output;
    EXPECT_EQ(treeOf(home), before) << "--remove takes away exactly what was made";
}
