#include "core/runs/command_line.h"
#include "platform/saves/profile_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

using namespace tarvenor;

namespace {

LaunchControls controls(int resolution, std::initializer_list<CheckBox> checked)
{
    LaunchControls c;
    if (resolution >= 0)
        c.resolution[static_cast<std::size_t>(resolution)] = true;
    for (CheckBox box : checked)
        c.checks[box] = true;
    return c;
}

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
    auto withRes = [](std::string value, std::vector<SettingWrite> rest) {
        rest.insert(rest.begin(), SettingWrite{"Resolution", "res", std::move(value)});
        return rest;
    };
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
    EXPECT_EQ(run.cmdline, "cps2mame.exe ssf2 -noscanlines -window -nohws -max ");
    EXPECT_EQ(run.cmdline.find(first), std::string::npos);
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
    DoEXE1(expected, controls(3, {Check1, Check4}), SettingsFile(other.path()));
    EXPECT_EQ(run.cmdline, expected.cmdline);
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0].program, "cps2mame.exe");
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
