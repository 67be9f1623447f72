// The adapter against Debian's real MAME: every catalogue romset and a set of launch option
// combinations must reach "required files are missing" (exit code 2) without ROMs, never
// "unknown option" (6) or "no such system" (5); with ROM sets of empty files made from MAME's
// own list, the machine runs and MAME ends well. MAME runs headless through a mame.ini of the
// test's own, since the adapter passes on only the launcher's words.
#include "core/catalogue/catalogue.h"
#include "core/previews/snapshot_search.h"
#include "core/runs/command_line.h"
#include "platform_qt/picture_loader.h"
#include "run_program.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarvenor;
using tarvenor::test::TempDir;

namespace {

bool mameInstalled()
{
    if (::access("/usr/games/mame", X_OK) == 0)
        return true;
    return std::system("command -v mame >/dev/null 2>&1") == 0;
}

/// Runs the adapter with the launcher's words in folder, with a home whose mame.ini makes MAME
/// headless and short-lived; its exit code, and what it wrote into *output.
int runAdapter(const std::vector<std::string>& launcherWords, const std::filesystem::path& folder,
               std::string* output = nullptr)
{
    const std::filesystem::path home = folder / "home";
    std::filesystem::create_directories(home / ".mame");
    std::ofstream(home / ".mame" / "mame.ini") << "video none\nsound none\nseconds_to_run 2\n";
    std::vector<std::string> words{TARVENOR_ADAPTER};
    words.insert(words.end(), launcherWords.begin(), launcherWords.end());
    return tarvenor::test::runProgram(words, {"HOME=" + home.string()}, {}, folder, output);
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
        SCOPED_TRACE(c.name);
        LaunchControls controls;
        if (c.resolution >= 0)
            controls.resolution[static_cast<std::size_t>(c.resolution)] = true;
        controls.checks = c.checks;
        const LaunchPlan plan = buildLaunch(controls, "mvc ", c.soundcard, c.soundrate, c.joytype);
        EXPECT_EQ(runAdapter(commandFromLine(plan.cmdline).arguments, folder.path()), 2)
            << plan.cmdline;
    }
}

TEST(RealMame, GeneratedSetsRunAndAMissingFileIsNamed)
{
    if (!mameInstalled())
        GTEST_SKIP() << "mame is not installed (Debian package mame); scripts/check-mame.sh "
                        "installs it";
    TempDir folder;
    // ssf2 as it is, and mvc under its MAME name mvscu; the QSound device set comes along.
    const std::string make = std::string(TARVENOR_MAKE_ROM_SETS) + " '" + (folder / "roms").string()
                             + "' ssf2 mvscu >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    ASSERT_TRUE(std::filesystem::exists(folder / "roms" / "qsound_hle" / "dl-1425.bin"));
    const std::vector<std::string> options{"-noscanlines", "-nowindow", "-nohws", "-max"};
    for (const char* game : {"ssf2", "mvc"}) {
        std::vector<std::string> words{game};
        words.insert(words.end(), options.begin(), options.end());
        std::string output;
        EXPECT_EQ(runAdapter(words, folder.path(), &output), 0) << game << "\n" << output;
        EXPECT_NE(output.find("-skip_gameinfo"), std::string::npos) << output;
    }
    std::filesystem::remove(folder / "roms" / "ssf2" / "ssfe.04");
    std::string output;
    std::vector<std::string> words{"ssf2"};
    words.insert(words.end(), options.begin(), options.end());
    EXPECT_EQ(runAdapter(words, folder.path(), &output), 2);
    EXPECT_NE(output.find("ssfe.04 NOT FOUND"), std::string::npos) << output;
    EXPECT_NE(output.find("Required files are missing"), std::string::npos) << output;

    EXPECT_EQ(runAdapter(options, folder.path(), &output), 2);
    EXPECT_NE(output.find("No game chosen: pick a title in the list, then Run This Game"),
              std::string::npos)
        << output;
}

// A snapshot that MAME itself saves (a timed run ends with one, numbered as F12 numbers them) is
// the picture the preview finds and shows, in the snapshot folder of the mame.ini that MAME reads.
TEST(RealMame, ASnapshotMameSavesIsThePreview)
{
    if (!mameInstalled())
        GTEST_SKIP() << "mame is not installed (Debian package mame); scripts/check-mame.sh "
                        "installs it";
    TempDir folder;
    const std::string make = std::string(TARVENOR_MAKE_ROM_SETS) + " '" + (folder / "roms").string()
                             + "' ssf2 >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::filesystem::path home = folder / "home";
    std::filesystem::create_directories(home / ".mame");
    std::ofstream(home / ".mame" / "mame.ini")
        << "video none\nsound none\nseconds_to_run 2\nsnapshot_directory $HOME/shots\n";
    std::string output;
    ASSERT_EQ(tarvenor::test::runProgram({TARVENOR_ADAPTER, "ssf2", "-nowindow"},
                                         {"HOME=" + home.string()}, {}, folder.path(), &output),
              0)
        << output;
    RomPlace place;
    place.emulator = TARVENOR_ADAPTER;
    place.mame = true;
    const SnapshotPlaces places = snapshotPlacesFor(place, home.c_str());
    SnapshotPackIndex index({});
    const std::vector<SnapshotPicture> found =
        snapshotCandidates(places, snapshotSetNames("ssf2 ", true), index);
    ASSERT_FALSE(found.empty()) << "MAME saved no snapshot under " << (home / "shots") << "\n"
                                << output;
    EXPECT_EQ(found.front().where().parent_path(), home / "shots" / "ssf2");
    const QImage shown =
        loadPictureFitting(QString::fromStdString(found.front().where().string()), QSize(201, 137));
    EXPECT_FALSE(shown.isNull()) << found.front().where();
    EXPECT_LE(shown.width(), 201);
    EXPECT_LE(shown.height(), 137);
}
