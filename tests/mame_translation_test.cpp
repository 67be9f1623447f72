/*
 * Checks translateForMame, which turns the launcher's stored words into MAME arguments and notes.
 * The first test requires every catalogue romset, renamed or not, to be in a fixture list of
 * MAME's CPS2 sets, with each rename in kRomsetRenames used. The second traces single word lists
 * to arguments, note counts and hasGame. The third builds every launch the controls allow with
 * buildLaunch, splits it with commandFromLine and checks that only known MAME words or plain
 * values come out.
 */
#include "core/catalogue/catalogue.h"
#include "core/roms/romset_renames.h"
#include "core/runs/command_line.h"
#include "mame_adapter/mame_translation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace tarvenor;
using namespace tarvenor::mame;

namespace {

// Empty lines and lines starting with '#' are skipped. A missing fixture gives an empty set, which
// the size assertion below then stops.
std::set<std::string> mameCps2Sets()
{
    std::ifstream in(TARVENOR_FIXTURES "/mame-0.251-cps2-sets.txt");
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#')
            names.insert(line);
    }
    return names;
}

// Cuts at the first space. For "ssf2 " this gives "ssf2"; with no space, find returns npos and
// substr keeps the whole token.
std::string trimmed(std::string_view token)
{
    return std::string(token.substr(0, token.find(' ')));
}

} // namespace

TEST(MameTranslation, EveryCatalogueRomsetIsAMameSet)
{
    const std::set<std::string> sets = mameCps2Sets();
    ASSERT_GT(sets.size(), 300u);
    std::set<std::string> renamed;
    for (const GameEntry& entry : kCatalogue) {
        const std::string token = trimmed(entry.token);
        const Translation t = translateForMame({token, "-max"});
        ASSERT_FALSE(t.arguments.empty());
        EXPECT_TRUE(sets.count(t.arguments[0]))
            << entry.position << " " << token << " -> " << t.arguments[0];
        if (t.arguments[0] != token)
            renamed.insert(token);
    }
    // Tokens whose MAME name differs are gathered in a set, so this holds only if the distinct
    // renamed tokens match the rename table's entry count.
    EXPECT_EQ(renamed.size(), kRomsetRenames.size()) << "every rename is used, none is missing";
    for (const RomsetRename& rename : kRomsetRenames)
        EXPECT_FALSE(sets.count(std::string(rename.old))) << rename.old << " needs no rename";
}

TEST(MameTranslation, TranslatesTheLaunchersWords)
{
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::string> arguments;
        std::size_t notes;
        bool hasGame = true;
    };
    // In the worked example, -ddraw, -noscanlines and "-soundcard 1" are dropped and -hws becomes
    // -filter, giving three notes. "-soundcard 0" becomes "-sound none". hasGame defaults to true,
    // so only the game-less cases set it.
    const std::vector<Case> cases{
        {"the worked example",
         {"ssf2", "-resolution", "640x400", "-ddraw", "-noscanlines", "-soundcard", "1", "-sr",
          "22050", "-nowindow", "-hws", "-max"},
         {"ssf2", "-resolution", "640x400", "-sr", "22050", "-nowindow", "-filter", "-max"},
         3},
        {"renamed set, silence and a joystick",
         {"mvc", "-scanlines", "-soundcard", "0", "-sr", "44100", "-joystick", "4button", "-window",
          "-nohws", "-max"},
         {"mvscu", "-sound", "none", "-sr", "44100", "-joystick", "-window", "-nofilter", "-max"},
         2},
        {"no game",
         {"-noscanlines", "-nowindow", "-nohws", "-max"},
         {"-nowindow", "-nofilter", "-max"},
         1,
         false},
        {"a bare card number, stored as read",
         {"ssf2", "7", "-sr", "22050", "-max"},
         {"ssf2", "-sr", "22050", "-max"},
         1},
        {"-soundcard without a number",
         {"ssf2", "-soundcard", "-sr", "22050", "-max"},
         {"ssf2", "-sr", "22050", "-max"},
         1},
        {"-soundcard at the end", {"ssf2", "-soundcard"}, {"ssf2"}, 1},
        {"an empty joystick type",
         {"ssf2", "-joystick", "-nowindow", "-max"},
         {"ssf2", "-joystick", "-nowindow", "-max"},
         1},
        {"a sample rate that is not a number",
         {"ssf2", "-sr", "fast", "-max"},
         {"ssf2", "-max"},
         1},
        {"-sr with nothing after it", {"ssf2", "-sr", "-max"}, {"ssf2", "-max"}, 1},
        {"unknown words are dropped, each with a note",
         {"ssf2", "-bogus", "word", "-max"},
         {"ssf2", "-max"},
         2},
        // A stored joystick type or sound text can carry any word; none of these may reach MAME.
        {"words that run code or write files",
         {"ssf2", "-joystick", "x", "-autoboot_script", "/tmp/x.lua", "-script", "s", "-plugin",
          "console", "-console", "-debugscript", "d", "-snapname", "../../x", "-max"},
         {"ssf2", "-joystick", "-max"},
         12},
        {"a first word that is no game name", {"../etc", "-max"}, {"-max"}, 1, false},
        {"nothing at all", {}, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Translation t = translateForMame(c.words);
        std::vector<std::string> expected = c.arguments;
        // Every translation is expected to end in "-skip_gameinfo", even for no words at all, so
        // it is appended here rather than in each case.
        expected.emplace_back("-skip_gameinfo");
        EXPECT_EQ(t.arguments, expected);
        EXPECT_EQ(t.notes.size(), c.notes);
        EXPECT_EQ(t.hasGame, c.hasGame);
    }
}

TEST(MameTranslation, EveryLaunchCombinationGivesOnlyWordsMameKnows)
{
    const std::set<std::string> mameWords{"-resolution", "-window", "-nowindow", "-filter",
                                          "-nofilter",   "-sr",     "-max",      "-sound",
                                          "-joystick",   "none"};
    // The low six bits check the six boxes, and mask >> 6 picks resolution 0 to 5, with 6 picking
    // none. For example, mask 130 = 2*64 + 2 gives resolution 2 and box 1. That makes 448
    // combinations, each tried with four soundcard texts.
    for (unsigned mask = 0; mask < (1u << 6) * 7; ++mask) {
        LaunchControls controls;
        const unsigned resolution = mask >> 6;
        if (resolution < 6)
            controls.resolution[resolution] = true;
        for (std::size_t box = 0; box < 6; ++box)
            controls.checks[box] = ((mask >> box) & 1u) != 0;
        for (const char* soundcard : {"-soundcard 0", "-soundcard 3", "9", ""}) {
            const LaunchPlan plan =
                buildLaunch(controls, "ssf2 ", soundcard, "-sr 22050", "6button");
            const Command command = commandFromLine(plan.cmdline);
            const Translation t = translateForMame(command.arguments);
            ASSERT_FALSE(t.arguments.empty());
            EXPECT_EQ(t.arguments[0], "ssf2");
            EXPECT_EQ(t.arguments.back(), "-skip_gameinfo");
            // Words between the game and "-skip_gameinfo" must be known MAME words or be made only
            // of digits and 'x', such as "22050" or "640x400".
            for (std::size_t i = 1; i + 1 < t.arguments.size(); ++i) {
                const std::string& word = t.arguments[i];
                const bool value = word.find_first_not_of("0123456789x") == std::string::npos;
                EXPECT_TRUE(mameWords.count(word) || value) << plan.cmdline << ": " << word;
            }
        }
    }
}
