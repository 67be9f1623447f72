// Which folder holds the player's things: the program folder, or for a system install (the marker
// beside the program) the player's own folder under the XDG data home.
#include "core/catalogue/preview.h"
#include "core/texts/language_file.h"
#include "platform/files/player_folder.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tarvenor;
using tarvenor::test::readFile;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;

TEST(LauncherFolders, TheMarkerAndTheEnvironmentChooseThePlayersFolder)
{
    struct Case {
        const char* name;
        bool marked;
        const char* xdgDataHome;
        const char* home;
        const char* player; ///< "" for none
    };
    // Unmarked, the player folder is the program folder whatever the environment. Marked,
    // XDG_DATA_HOME is used only when absolute, otherwise HOME/.local/share; a relative or missing
    // HOME with no absolute XDG_DATA_HOME gives no folder. "/data//own/" becomes
    // "/data/own/tarvenor": repeated and trailing separators are dropped before the name is added.
    const Case cases[] = {
        {"portable, environment ignored", false, "/data", "/home/ann", "/usr/lib/tarvenor"},
        {"portable without any home", false, nullptr, nullptr, "/usr/lib/tarvenor"},
        {"marked, XDG_DATA_HOME set", true, "/data", "/home/ann", "/data/tarvenor"},
        {"marked, XDG_DATA_HOME unset", true, nullptr, "/home/ann",
         "/home/ann/.local/share/tarvenor"},
        {"marked, XDG_DATA_HOME empty", true, "", "/home/ann", "/home/ann/.local/share/tarvenor"},
        {"marked, XDG_DATA_HOME relative", true, "data", "/home/ann",
         "/home/ann/.local/share/tarvenor"},
        {"marked, plain form of the value", true, "/data//own/", "/home/ann", "/data/own/tarvenor"},
        {"marked, relative HOME means none", true, nullptr, "ann", ""},
        {"marked, no home at all", true, nullptr, nullptr, ""},
        {"marked, no home but XDG_DATA_HOME", true, "/data", nullptr, "/data/tarvenor"},
    };
    for (const Case& c : cases) {
        // The environment values are passed in as arguments, nullptr for unset, so no real
        // variable is read or changed.
        const LauncherFolders folders =
            chooseLauncherFolders("/usr/lib/tarvenor", c.marked, c.xdgDataHome, c.home);
        EXPECT_EQ(folders.program, "/usr/lib/tarvenor") << c.name;
        EXPECT_EQ(folders.player, c.player) << c.name;
        // shared() follows the marker alone, and is true even in the marked cases where no player
        // folder could be found.
        EXPECT_EQ(folders.shared(), c.marked) << c.name;
    }
}

TEST(LauncherFolders, TheMarkerIsLookedForInTheProgramFolder)
{
    TempDir program;
    // A fresh temporary folder holds no marker, so it counts as portable.
    EXPECT_FALSE(launcherFolders(program.path()).shared()) << "a build or an unpacked archive";
    writeFile(program / kSystemInstallMarker, "");
    const LauncherFolders folders = launcherFolders(program.path());
    EXPECT_TRUE(folders.shared());
    // Once marked, the player folder comes from the real environment, so only its difference from
    // the program folder is checked.
    EXPECT_NE(folders.player, program.path());
}

TEST(LauncherFolders, ThePlayersFolderIsMadeWithTheInstalledSettingsOnce)
{
    TempDir root;
    writeFile(root / "usr/tarvenor.cfg", "[General]\r\nlanguage=english.dat\r\n");
    // The program folder "usr" holds the installed settings; the player folder beneath "home" does
    // not exist yet.
    const LauncherFolders folders(root / "usr", root / "home/.local/share/tarvenor");
    std::string failure;
    // The first call makes the player folder with snaps and lang and copies tarvenor.cfg from the
    // program folder; on false, failure holds the reason.
    ASSERT_TRUE(ensurePlayerFolder(folders, &failure)) << failure;
    EXPECT_EQ(readFile(folders.player / "tarvenor.cfg"), "[General]\r\nlanguage=english.dat\r\n");
    EXPECT_TRUE(std::filesystem::is_directory(folders.player / "snaps"));
    EXPECT_TRUE(std::filesystem::is_directory(folders.player / "lang"));

    // The player's own settings are never replaced, and nothing else is left beside them.
    writeFile(folders.player / "tarvenor.cfg", "[General]\r\nlanguage=deutsch.dat\r\n");
    // The settings already exist, so the second call keeps the player's deutsch.dat choice.
    ASSERT_TRUE(ensurePlayerFolder(folders, &failure)) << failure;
    EXPECT_EQ(readFile(folders.player / "tarvenor.cfg"), "[General]\r\nlanguage=deutsch.dat\r\n");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folders.player))
        ++entries;
    // Three entries show that the second call left nothing new beside the settings and the two
    // folders.
    EXPECT_EQ(entries, 3u) << "tarvenor.cfg, snaps and lang";

    // A portable folder is left exactly as it is.
    TempDir portable;
    // Folders built from one path are portable, and the call creates nothing in that folder.
    ASSERT_TRUE(ensurePlayerFolder(LauncherFolders(portable.path()), &failure));
    EXPECT_TRUE(std::filesystem::is_empty(portable.path()));
}

TEST(LauncherFolders, AFolderThatCannotBeMadeIsTold)
{
    TempDir root;
    // A plain file at "home" blocks making home/tarvenor, and the failure text must name that
    // path.
    writeFile(root / "home", "a file where the home folder should be");
    std::string failure;
    EXPECT_FALSE(
        ensurePlayerFolder(LauncherFolders(root / "usr", root / "home/tarvenor"), &failure));
    EXPECT_NE(failure.find((root / "home").string()), std::string::npos) << failure;
    // An empty player path means no home is known, which fails with this fixed message.
    EXPECT_FALSE(ensurePlayerFolder(LauncherFolders(root / "usr", {}), &failure));
    EXPECT_EQ(failure, "no home folder is known");
}

TEST(PlayersLanguages, AreFoundBesideTheInstalledOnesAndWinOverThem)
{
    TempDir installed, player;
    writeFile(installed / "lang/english.dat", "[Main]\r\nrun_this_game=Run This Game\r\n");
    writeFile(installed / "lang/deutsch.dat", "[Main]\r\nrun_this_game=Spiel starten\r\n");
    writeFile(player / "lang/deutsch.dat", "[Main]\r\nrun_this_game=Los!\r\n");
    writeFile(player / "lang/Zulu.DAT", "[Main]\r\nrun_this_game=Qala\r\n");
    // The player's lang folder is given first and the installed one second. names() merges them
    // with each file once, in an order that ignores case, so "Zulu.DAT" sorts after "english.dat".
    const LanguageFiles languages(player.path(), installed.path());

    EXPECT_EQ(languages.names(),
              (std::vector<std::string>{"deutsch.dat", "english.dat", "Zulu.DAT"}));
    // The player's deutsch.dat wins over the installed file of the same name.
    EXPECT_EQ(languages.ReadLang("deutsch.dat", "Main", "run_this_game").value, "Los!");
    EXPECT_EQ(languages.ReadLang("english.dat", "Main", "run_this_game").value, "Run This Game");
    EXPECT_EQ(languages.ReadLang("Zulu.DAT", "Main", "run_this_game").value, "Qala");
    EXPECT_TRUE(languages.exists("english.dat"));
    EXPECT_FALSE(languages.exists("nihongo.dat"));
    // A name with path parts is no language, even though it leads to an existing file.
    EXPECT_FALSE(languages.exists("../lang/english.dat"));

    // A portable folder has one lang folder, as before.
    const LanguageFiles portable(installed.path(), installed.path());
    // With both folders the same, each file is listed once and read from that folder.
    EXPECT_EQ(portable.names(), (std::vector<std::string>{"deutsch.dat", "english.dat"}));
    EXPECT_EQ(portable.ReadLang("deutsch.dat", "Main", "run_this_game").value, "Spiel starten");
}

TEST(PlayersPreviews, ComeFromThePlayersFolderAndTheFallbackFromTheInstall)
{
    TempDir installed, player;
    writeFile(installed / "snaps/404.gif", "GIF89a fallback");
    writeFile(player / "snaps/ssf2 .gif", "GIF89a preview");
    std::filesystem::create_directories(player / "snaps");
    Declarations run;
    std::vector<std::filesystem::path> shown;
    const PictureShower show = [&](const std::filesystem::path& path) {
        shown.push_back(path);
        return true;
    };
    run.snapname = "ssf2 ";
    // ssf2 has its picture in the player's snaps, so it is shown from there.
    EXPECT_TRUE(ShowPreview(run, player.path(), installed.path(), show));
    run.snapname = "vampa ";
    // vampa has no picture, so the installed 404.gif is shown and its path is kept in snappath.
    EXPECT_TRUE(ShowPreview(run, player.path(), installed.path(), show));
    EXPECT_EQ(shown, (std::vector<std::filesystem::path>{player / "snaps/ssf2 .gif",
                                                         installed / "snaps/404.gif"}));
    EXPECT_EQ(run.snappath, (installed / "snaps/404.gif").string());
    // Looking for the missing picture must leave no file behind in the player's snaps.
    EXPECT_FALSE(std::filesystem::exists(player / "snaps/vampa .gif")) << "no probe file left";
}
