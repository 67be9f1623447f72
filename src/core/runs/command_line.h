#pragma once

#include "core/catalogue/declarations.h"
#include "core/settings/settings_file.h"
#include "platform/processes/process_starter.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenor {

/// One resolution option button of the main window: what it stores and what it adds.
struct ResolutionOption {
    std::string_view stored;
    std::string_view word;
};

/// The resolution group in the order the launch and the start-up examine it: the buttons
/// Option1, Option2, Option3, Option4, Option15 and Option16.
inline constexpr std::array<ResolutionOption, 6> kResolutionOptions{{
    {"optimal", ""},
    {"320x200", "-resolution 320x200 "},
    {"400x256", "-resolution 400x256 "},
    {"640x400", "-resolution 640x400 "},
    {"400x300", "-resolution 400x300 "},
    {"800x600", "-resolution 800x600 "},
}};

/// Index of a check box in LaunchControls::checks.
enum CheckBox { Check1, Check2, Check3, Check4, Check5, Check6 };

/// The twelve main-window states that a launch reads.
struct LaunchControls {
    std::array<bool, 6> resolution{}; ///< in kResolutionOptions order
    std::array<bool, 6> checks{};     ///< Check1 to Check6
};

/// One settings write of a launch.
struct SettingWrite {
    std::string_view section;
    std::string_view key;
    std::string value;
    bool operator==(const SettingWrite&) const = default;
};

/// What a launch does: the command line and, in order, the settings it stores first.
struct LaunchPlan {
    std::string cmdline;
    std::vector<SettingWrite> writes;
};

/// Builds the emulator command line and its settings writes from the window and run values.
LaunchPlan buildLaunch(const LaunchControls& controls, std::string_view romname,
                       std::string_view soundcard, std::string_view soundrate,
                       std::string_view joytype);

/// DoEXE1: stores the options through WriteIni, in order, and sets cmdline.
void DoEXE1(Declarations& run, const LaunchControls& controls, const SettingsFile& settings);

/// A press of Run: DoEXE1, so that every option is stored before the emulator can read the
/// file, then the start of the command line it built.
StartResult runGame(Declarations& run, const LaunchControls& controls, const SettingsFile& settings,
                    ProcessStarter& starter);

/// The command line as a program and its words, split at runs of blanks.
Command commandFromLine(std::string_view cmdline);

/// A command as a person reads it: the program and its words, each separated by one blank.
std::string describeCommand(const Command& command);

} // namespace tarvenor
