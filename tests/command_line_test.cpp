/*
 * Checks how a Run's choices become the emulator's command line and its settings writes:
 * buildLaunch's exact output, DoEXE1 storing every write and rebuilding the line, runGame starting
 * that line only once the writes are on disk, commandFromLine splitting the line into words with
 * no shell, and all of a Run's writes landing in one save whatever the file held. The helpers
 * build launch controls from a resolution index and the checked boxes, and the expected switch
 * writes in the fixed order that buildLaunch makes them.
 */
#include "core/runs/command_line.h"
#include "platform/saves/profile_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/inotify.h>
#include <unistd.h>

using namespace tarvenor;

namespace {

// A resolution below zero leaves every resolution button off, which makes neither a -resolution
// word nor a Resolution write.
LaunchControls controls(int resolution, std::initializer_list<CheckBox> checked)
{
    LaunchControls c;
    if (resolution >= 0)
        c.resolution[static_cast<std::size_t>(resolution)] = true;
    for (CheckBox box : checked)
        c.checks[box] = true;
    return c;
}

// Values pair with the keys by position, so the first value is ddraw's and the sixth hws's.
std::vector<SettingWrite> switchWrites(std::initializer_list<const char*> values)
{
    const std::array<std::pair<std::string_view, std::string_view>, 6> keys{{
        {"General", "ddraw"},
        {"General", "scanlines"},
        {"General", "sound"},
        {"Joystick", "enabled"},
        {"Video", "windowed"},
        {"Video", "hws"},
    }};
    std::vector<SettingWrite> writes;
    std::size_t i = 0;
    for (const char* value : values) {
        writes.push_back({keys[i].first, keys[i].second, value});
        ++i;
    }
    return writes;
}

} // namespace

TEST(BuildLaunch, CommandLinesAndWritesAreExact)
{
    struct Case {
        const char* name;
        LaunchControls controls;
        std::string romname, soundcard, soundrate, joytype;
        std::string cmdline;
        std::vector<SettingWrite> writes;
    };
    // A selected resolution's write comes first, before the six switches.
    auto withRes = [](std::string value, std::vector<SettingWrite> rest) {
        rest.insert(rest.begin(), SettingWrite{"Resolution", "res", std::move(value)});
        return rest;
    };
    // Resolution index 0 is optimal, 1 320x200, 2 400x256, 3 640x400, 4 400x300 and 5 800x600.
    // Check1 to Check6 are ddraw, scanlines, sound, joystick, window and hws. In the worked
    // example index 3, Check1, Check3 and Check6 give -resolution 640x400, -ddraw, the sound
    // values, -nowindow and -hws, and the writes 1, 0, 1, 0, 0, 1. Optimal writes res=optimal but
    // puts no -resolution in the line, and sound on with empty values leaves three blanks in a
    // row.
    const std::vector<Case> cases{
        {"worked example", controls(3, {Check1, Check3, Check6}), "ssf2 ", "-soundcard 1",
         "-sr 22050", "",
         "cps2mame.exe ssf2 -resolution 640x400 -ddraw -noscanlines -soundcard 1 -sr 22050 "
         "-nowindow -hws -max ",
         withRes("640x400", switchWrites({"1", "0", "1", "0", "0", "1"}))},
        {"optimal, all boxes off", controls(0, {}), "ssf2 ", "", "", "",
         "cps2mame.exe ssf2 -noscanlines -nowindow -nohws -max ",
         withRes("optimal", switchWrites({"0", "0", "0", "0", "0", "0"}))},
        {"no resolution selected", controls(-1, {Check2, Check5}), "ssf2 ", "", "", "",
         "cps2mame.exe ssf2 -scanlines -window -nohws -max ",
         switchWrites({"0", "1", "0", "0", "1", "0"})},
        {"sound on with empty values keeps both blanks", controls(-1, {Check3}), "avsp ", "", "",
         "", "cps2mame.exe avsp -noscanlines   -nowindow -nohws -max ",
         switchWrites({"0", "0", "1", "0", "0", "0"})},
        {"joystick on with empty type", controls(-1, {Check4}), "avsp ", "", "", "",
         "cps2mame.exe avsp -noscanlines -joystick  -nowindow -nohws -max ",
         switchWrites({"0", "0", "0", "1", "0", "0"})},
        {"joystick type passed on", controls(4, {Check4}), "mvc ", "x", "y", "6button",
         "cps2mame.exe mvc -resolution 400x300 -noscanlines -joystick 6button -nowindow -nohws "
         "-max ",
         withRes("400x300", switchWrites({"0", "0", "0", "1", "0", "0"}))},
        {"sound and joystick off ignore their values", controls(5, {}), "mvc ", "-soundcard 3",
         "-sr 44100", "grip",
         "cps2mame.exe mvc -resolution 800x600 -noscanlines -nowindow -nohws -max ",
         withRes("800x600", switchWrites({"0", "0", "0", "0", "0", "0"}))},
        {"no game chosen", controls(1, {Check1}), "", "", "", "",
         "cps2mame.exe -resolution 320x200 -ddraw -noscanlines -nowindow -nohws -max ",
         withRes("320x200", switchWrites({"1", "0", "0", "0", "0", "0"}))},
        {"400x256", controls(2, {}), "ssf2 ", "", "", "",
         "cps2mame.exe ssf2 -resolution 400x256 -noscanlines -nowindow -nohws -max ",
         withRes("400x256", switchWrites({"0", "0", "0", "0", "0", "0"}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LaunchPlan plan =
            buildLaunch(c.controls, c.romname, c.soundcard, c.soundrate, c.joytype);
        EXPECT_EQ(plan.cmdline, c.cmdline);
        EXPECT_EQ(plan.writes, c.writes);
        // Whatever the choices, the line ends with the hws switch and "-max " with its blank.
        EXPECT_TRUE(plan.cmdline.ends_with("hws -max "));
    }
}

TEST(DoEXE1, WritesEveryKeyBeforeReturningAndRebuildsTheLine)
{
    test::TempDir dir;
    const SettingsFile settings(dir.path());
    Declarations run;
    run.romname = "ssf2 ";
    DoEXE1(run, controls(3, {Check1}), settings);
    const std::string first = run.cmdline;
    DoEXE1(run, controls(-1, {Check5}), settings);
    // The second call builds the line anew from its own controls and does not add to the first
    // one.
    EXPECT_EQ(run.cmdline, "cps2mame.exe ssf2 -noscanlines -window -nohws -max ");
    EXPECT_EQ(run.cmdline.find(first), std::string::npos);
    // The second call has no resolution, so res=640x400 is left from the first, while its six
    // switch keys are written again, with CRLF line ends.
    EXPECT_EQ(test::readFile(settings.path()), "[Resolution]\r\nres=640x400\r\n"
                                               "[General]\r\nddraw=0\r\nscanlines=0\r\nsound=0\r\n"
                                               "[Joystick]\r\nenabled=0\r\n"
                                               "[Video]\r\nwindowed=1\r\nhws=0\r\n");
}

TEST(RunGame, StoresEveryOptionThenStartsDoEXE1sCommand)
{
    test::TempDir dir;
    const SettingsFile settings(dir.path());
    // What the settings file held when the game was started.
    struct Starter : ProcessStarter {
        explicit Starter(const SettingsFile& s) : settings(s) {}
        StartResult start(const Command& command) override
        {
            started.push_back(command);
            heldAtStart = test::readFile(settings.path());
            return StartResult::refused("no emulator here");
        }
        const SettingsFile& settings;
        std::vector<Command> started;
        std::string heldAtStart;
    } starter(settings);
    Declarations run;
    run.romname = "ssf2 ";
    run.joytype = "6button";
    const StartResult result = runGame(run, controls(3, {Check1, Check4}), settings, starter);

    Declarations expected = run;
    const test::TempDir other;
    // DoEXE1 on a settings file in another folder gives the line and the bytes that this Run must
    // have produced.
    DoEXE1(expected, controls(3, {Check1, Check4}), SettingsFile(other.path()));
    EXPECT_EQ(run.cmdline, expected.cmdline);
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0].program, "cps2mame.exe");
    // The program and arguments come from commandFromLine on the built line, not from a shell.
    EXPECT_EQ(starter.started[0].arguments, commandFromLine(expected.cmdline).arguments);
    EXPECT_EQ(starter.heldAtStart, test::readFile(SettingsFile(other.path()).path()))
        << "all of DoEXE1's writes are on disk when the game starts";
    EXPECT_EQ(test::readFile(settings.path()), starter.heldAtStart)
        << "and nothing is written after it, a failed start too";
    EXPECT_FALSE(result.started);
}

TEST(CommandFromLine, SplitsAtRunsOfBlanksAndKeepsHostileTextAsWords)
{
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> arguments;
    };
    // Only spaces split, and a run of them counts as one; the tab inside "$(id);touch\t/tmp/x"
    // stays part of its word, and the trailing blank makes no empty word.
    const std::vector<Case> cases{
        {"plain", "cps2mame.exe ssf2 -nohws -max ", {"ssf2", "-nohws", "-max"}},
        {"empty sound values",
         "cps2mame.exe avsp -noscanlines   -nowindow -nohws -max ",
         {"avsp", "-noscanlines", "-nowindow", "-nohws", "-max"}},
        {"shell text stays text",
         "cps2mame.exe x -joystick $(id);touch\t/tmp/x  -max ",
         {"x", "-joystick", "$(id);touch\t/tmp/x", "-max"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Command command = commandFromLine(c.line);
        EXPECT_EQ(command.program, "cps2mame.exe");
        EXPECT_EQ(command.arguments, c.arguments);
    }
}

namespace {

/// How many durable saves were made in a folder: each puts a file in place by a rename, the
/// settings file itself or the journal of a save in place. The watch hears the moves away as well:
/// the system merges like events in a row, and each move away stands between two moves in.
int savesIn(int watch)
{
    // The watch is non-blocking, so read gives -1 once every queued event is taken, and that ends
    // the count.
    int saves = 0;
    // Aligned so that each event can be read through an inotify_event pointer.
    alignas(inotify_event) char events[8192];
    for (;;) {
        const ssize_t n = ::read(watch, events, sizeof events);
        if (n <= 0)
            return saves;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if ((event->mask & IN_MOVED_TO) != 0)
                ++saves;
            // Each event is its fixed header followed by len bytes of name, so the next one starts
            // after both.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace

// A Run's writes go into the file in their order, in one save: the bytes are exactly what one
// write after the other leaves, whatever the file held, and the file is saved once, not once per
// key.
TEST(DoEXE1, StoresEveryWriteInOneSaveWithTheBytesOfOneWriteAfterTheOther)
{
    // From no file at all to odd bytes, comments, repeated sections, other case and junk lines,
    // the saved result must be the same as writing the keys one after the other.
    const std::vector<std::pair<const char*, std::optional<std::string>>> files{
        {"no file yet (a first Run)", std::nullopt},
        {"an empty file", ""},
        {"line feeds only, no end of line", "[General]\nddraw=1\nlanguage=english.dat"},
        {"a byte order mark and comments",
         "\xEF\xBB\xBF; kept\r\n[General]\r\n; ddraw=9\r\nsound=5\r\n"},
        {"sections twice, keys with blanks, other case",
         "[general]\r\n Ddraw = 7 \r\n[Video]\r\nhws=1\r\n[GENERAL]\r\nscanlines=1\r\n"},
        {"keys already stored, one of them changed",
         "[Resolution]\r\nres=640x400\r\n[General]\r\nddraw=1\r\nscanlines=0\r\nsound=0\r\n"
         "[Joystick]\r\nenabled=0\r\n[Video]\r\nwindowed=0\r\nhws=0\r\n"},
        {"junk lines and a section without its bracket",
         "garbage\r\n[Video\r\nwindowed=1\r\n=\r\n[]\r\nx=y\r\n"},
    };
    // The file in "one" gets each write by its own WriteIni call, and the file in "all" gets one
    // DoEXE1. Their bytes must match.
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        test::TempDir one;
        test::TempDir all;
        if (content) {
            test::writeFile(one / kSettingsFileName, *content);
            test::writeFile(all / kSettingsFileName, *content);
        }
        const LaunchControls chosen = controls(3, {Check1, Check4});
        const LaunchPlan plan = buildLaunch(chosen, "ssf2 ", "-soundcard 1", "-sr 22050", "");
        const SettingsFile byOne(one.path());
        for (const SettingWrite& write : plan.writes)
            byOne.WriteIni(write.section, write.key, write.value);

        SettingsFile together(all.path());
        std::vector<std::string> heard;
        together.setWriteObserver(
            [&](std::string_view section, std::string_view key, const WriteOutcome& outcome) {
                EXPECT_TRUE(outcome.stored);
                heard.push_back(std::string(section) + "/" + std::string(key));
            });
        // The watch is set only after the starting file is written, so it hears only the renames
        // made by DoEXE1.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(::inotify_add_watch(watch, all.path().c_str(), IN_MOVED_FROM | IN_MOVED_TO), 0);
        Declarations run;
        run.romname = "ssf2 ";
        run.soundcard = "-soundcard 1";
        run.soundrate = "-sr 22050";
        DoEXE1(run, chosen, together);
        const int saves = savesIn(watch);
        // Each save puts its file in place with a rename, so more than one move into the folder
        // would mean more than one save.
        EXPECT_LE(saves, 1) << "one save for the whole Run";
        ::close(watch);
        EXPECT_EQ(test::readFile(all / kSettingsFileName), test::readFile(one / kSettingsFileName));
        EXPECT_EQ(heard.size(), plan.writes.size()) << "every write is told";
    }
}
