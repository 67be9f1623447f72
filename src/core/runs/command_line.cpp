/*
 * Turns the main window's launch controls into an emulator command line and the settings writes
 * that go with it, stores those settings, and starts the command. buildLaunch makes the LaunchPlan
 * from the rom name, the resolution buttons and six switch rules. DoEXE1 writes every setting in
 * one WriteIniAll call and leaves the command line in the run's cmdline. runGame calls DoEXE1
 * before starting, so the settings are stored before the emulator can read them, and
 * commandFromLine splits the line into program and arguments.
 */
#include "core/runs/command_line.h"

#include <algorithm>

namespace tarvenor {
namespace {

/// A check box that stores "1"/"0" and adds a word when checked, when unchecked, or both.
struct SwitchRule {
    CheckBox box;
    std::string_view section;
    std::string_view key;
    std::string_view wordOn;
    std::string_view wordOff;
};

} // namespace

LaunchPlan buildLaunch(const LaunchControls& controls, std::string_view romname,
                       std::string_view soundcard, std::string_view soundrate,
                       std::string_view joytype)
{
    LaunchPlan plan;
    plan.cmdline = "cps2mame.exe ";
    plan.cmdline += romname;
    // Each checked resolution button adds its own "res" write and word, in kResolutionOptions
    // order.
    for (std::size_t i = 0; i < kResolutionOptions.size(); ++i) {
        if (!controls.resolution[i])
            continue;
        plan.writes.push_back({"Resolution", "res", std::string(kResolutionOptions[i].stored)});
        plan.cmdline += kResolutionOptions[i].word;
    }

    // The sound and joystick words carry run values; they are filled in below.
    const std::array<SwitchRule, 6> rules{{
        {Check1, "General", "ddraw", "-ddraw ", ""},
        {Check2, "General", "scanlines", "-scanlines ", "-noscanlines "},
        {Check3, "General", "sound", "", ""},
        {Check4, "Joystick", "enabled", "", ""},
        {Check5, "Video", "windowed", "-window ", "-nowindow "},
        {Check6, "Video", "hws", "-hws", "-nohws"},
    }};
    for (const SwitchRule& rule : rules) {
        // The CheckBox value is the index into checks.
        const bool on = controls.checks[rule.box];
        plan.writes.push_back({rule.section, rule.key, on ? "1" : "0"});
        plan.cmdline += on ? rule.wordOn : rule.wordOff;
        // Check3 and Check4 have empty words; their run values are added only when they are
        // checked. For example, with Check4 checked and joytype "2", the line gains "-joystick 2
        // ".
        if (on && rule.box == Check3) {
            plan.cmdline.append(soundcard).append(" ").append(soundrate).append(" ");
        } else if (on && rule.box == Check4) {
            plan.cmdline.append("-joystick ").append(joytype).append(" ");
        }
    }
    plan.cmdline += " -max ";
    return plan;
}

void DoEXE1(Declarations& run, const LaunchControls& controls, const SettingsFile& settings)
{
    LaunchPlan plan = buildLaunch(controls, run.romname, run.soundcard, run.soundrate, run.joytype);
    // All of them in one save, made durable once, before the start.
    std::vector<SettingsFile::Entry> entries;
    for (const SettingWrite& write : plan.writes)
        entries.push_back({write.section, write.key, write.value});
    // A single call, so the writes are stored together rather than one by one.
    settings.WriteIniAll(entries);
    run.cmdline = std::move(plan.cmdline);
}

StartResult runGame(Declarations& run, const LaunchControls& controls, const SettingsFile& settings,
                    ProcessStarter& starter)
{
    DoEXE1(run, controls, settings);
    // The program started is the line's first word.
    return starter.start(commandFromLine(run.cmdline));
}

Command commandFromLine(std::string_view cmdline)
{
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < cmdline.size()) {
        const std::size_t start = cmdline.find_first_not_of(' ', pos);
        if (start == std::string_view::npos)
            break;
        // For the last word find returns npos, and min turns it into the line's end.
        const std::size_t end = std::min(cmdline.find(' ', start), cmdline.size());
        words.emplace_back(cmdline.substr(start, end - start));
        // pos is now at a blank or the end, and find_first_not_of skips the run of blanks. "  a  b
        // " gives "a" and "b".
        pos = end;
    }
    Command command;
    // An empty or all-blank line gives a Command with no program and no arguments.
    if (!words.empty()) {
        command.program = std::move(words.front());
        command.arguments.assign(words.begin() + 1, words.end());
    }
    return command;
}

std::string describeCommand(const Command& command)
{
    std::string text = command.program;
    for (const std::string& word : command.arguments)
        text.append(" ").append(word);
    return text;
}

} // namespace tarvenor
