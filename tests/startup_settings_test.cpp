/*
 * Tests for reading the launcher's settings file: setvar fills Declarations with each key's raw
 * text, transferSettings decides the resolution option and six checks from them, and
 * readQuitCombination reads the pad's quit combination separately. loadFrom writes tarvenor.cfg
 * only for non-empty text, so an empty string stands for no settings file. Sound texts are checked
 * on run after both calls, and known card and rate values come back as emulator options.
 */
#include "core/settings/startup_settings.h"
#include "fifo_deadline.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

using namespace tarvenor;

namespace {

struct Loaded {
    Declarations run;
    StartupTransfer transfer;
};

// Runs setvar and then transferSettings in that order, failing the test if setvar reports an
// error.
Loaded loadFrom(const std::string& settingsText)
{
    test::TempDir dir;
    if (!settingsText.empty())
        test::writeFile(dir / "tarvenor.cfg", settingsText);
    Loaded loaded;
    EXPECT_FALSE(setvar(SettingsFile(dir.path()), loaded.run).has_value());
    loaded.transfer = transferSettings(loaded.run);
    return loaded;
}

} // namespace

TEST(Setvar, ReadsEveryKeyUnchanged)
{
    // Values are taken exactly as written: $(id) is not expanded and an empty hws stays empty.
    const Loaded l =
        loadFrom("[Resolution]\nres=Optimal\n[General]\nddraw=x\nscanlines=1\n"
                 "sound=0\nlanguage=deutsch.dat\n[Sound]\ncard=7\nrate=48000\n"
                 "[Joystick]\nenabled=yes\njoytype=$(id)\n[Video]\nwindowed=1\nhws=\n");
    EXPECT_EQ(l.run.cfgres, "Optimal");
    EXPECT_EQ(l.run.cfgddraw, "x");
    EXPECT_EQ(l.run.cfgscanlines, "1");
    EXPECT_EQ(l.run.cfgsound, "0");
    EXPECT_EQ(l.run.langfilename, "deutsch.dat");
    EXPECT_EQ(l.run.soundcard, "7");
    EXPECT_EQ(l.run.soundrate, "48000");
    EXPECT_EQ(l.run.cfgjoy, "yes");
    EXPECT_EQ(l.run.joytype, "$(id)");
    EXPECT_EQ(l.run.cfgwindowed, "1");
    EXPECT_EQ(l.run.cfghws, "");
}

TEST(Setvar, AnUnreadableFileIsReported)
{
    test::TempDir dir;
    // A FIFO in place of the file: setvar must report the read as failed.
    ASSERT_EQ(::mkfifo((dir / "tarvenor.cfg").c_str(), 0644), 0);
    Declarations run;
    // The deadline is set before setvar runs; passed() still false afterwards shows setvar
    // returned within 2 seconds.
    test::FifoDeadline deadline(dir / "tarvenor.cfg", std::chrono::seconds(2));
    EXPECT_TRUE(setvar(SettingsFile(dir.path()), run).has_value());
    EXPECT_FALSE(deadline.passed()) << "the read blocked on the FIFO";
}

TEST(Transfer, DecidesControlsAndSoundTexts)
{
    struct Case {
        const char* name;
        std::string settings;
        int resolution;
        // The six check states, compared as a whole array.
        std::array<bool, 6> checks;
        std::string soundcard, soundrate;
    };
    const std::array<bool, 6> none{};
    // Resolution matching is exact: "optimal" selects 0 but "Optimal" nothing, "640X400" nothing,
    // and a quoted value keeps its trailing blank and matches nothing; a UTF-8 byte order mark
    // before the first section is skipped. Only the value 1 turns a check on, so windowed=true
    // stays off. Card 3 becomes "-soundcard 3", while card 7 and rate 22051 stay as written.
    const std::vector<Case> cases{
        {"no settings file", "", -1, none, "", ""},
        {"640x400 selects Option4", "[Resolution]\nres=640x400\n", 3, none, "", ""},
        {"Optimal with a capital selects nothing", "[Resolution]\nres=Optimal\n", -1, none, "", ""},
        {"capital X selects nothing", "[Resolution]\nres=640X400\n", -1, none, "", ""},
        {"quoted trailing blank selects nothing", "[Resolution]\nres=\"640x400 \"\n", -1, none, "",
         ""},
        {"800x600 selects Option16", "[Resolution]\nres=800x600\n", 5, none, "", ""},
        {"optimal selects Option1", "[Resolution]\nres=optimal\n", 0, none, "", ""},
        {"a UTF-8 mark before the first section", "\xEF\xBB\xBF[Resolution]\nres=640x400\n", 3,
         none, "", ""},
        {"only 1 turns switches on",
         "[General]\nddraw=1\nscanlines=0\nsound=1\n[Joystick]\nenabled=1\njoytype=\n"
         "[Video]\nwindowed=true\nhws=1\n",
         -1,
         {true, false, true, true, false, true},
         "",
         ""},
        {"card 3 and rate 44100", "[Sound]\ncard=3\nrate=44100\n", -1, none, "-soundcard 3",
         "-sr 44100"},
        {"card 0 and rate 11025", "[Sound]\ncard=0\nrate=11025\n", -1, none, "-soundcard 0",
         "-sr 11025"},
        {"unknown card and rate stay", "[Sound]\ncard=7\nrate=22051\n", -1, none, "7", "22051"},
        {"card with a blank stays", "[Sound]\ncard=\" 6\"\n", -1, none, " 6", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded l = loadFrom(c.settings);
        EXPECT_EQ(l.transfer.resolution, c.resolution);
        EXPECT_EQ(l.transfer.checks, c.checks);
        EXPECT_EQ(l.run.soundcard, c.soundcard);
        EXPECT_EQ(l.run.soundrate, c.soundrate);
    }
}

// The combination that ends a game from a pad is read once, with the other settings.
TEST(Setvar, ReadsTheQuitCombinationAndFallsBackToTheDefaultForAValueNotUnderstood)
{
    using Named = std::vector<QuitButton>;
    // A default-built combination supplies the expected values when nothing is read.
    const QuitCombination standard;
    struct Case {
        const char* name;
        const char* settings;
        Named buttons;
        std::chrono::milliseconds hold;
    };
    // Lines end in CRLF; "A + B" with blanks gives South then East, 0.5 seconds gives 500 ms, and
    // unknown button names fall back to the default buttons while the hold is still read.
    const Case cases[] = {
        {"no section", "", standard.buttons, standard.hold},
        {"its own combination", "[QuitFromPad]\r\nButtons=A + B\r\nHoldSeconds=0.5\r\n",
         Named{{true, static_cast<int>(PadButton::South)},
               {true, static_cast<int>(PadButton::East)}},
         std::chrono::milliseconds(500)},
        {"buttons not understood", "[QuitFromPad]\r\nButtons=Nothing+Such\r\nHoldSeconds=2\r\n",
         standard.buttons, std::chrono::milliseconds(2000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // An empty settings text means no file is written.
        if (*c.settings)
            test::writeFile(dir / "tarvenor.cfg", c.settings);
        const QuitCombination read = readQuitCombination(SettingsFile(dir.path()));
        EXPECT_EQ(read.buttons, c.buttons);
        EXPECT_EQ(read.hold, c.hold);
    }
}
