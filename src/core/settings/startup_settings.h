#pragma once

#include "core/catalogue/declarations.h"
#include "core/pads/quit_hold.h"
#include "core/settings/settings_file.h"

#include <array>
#include <optional>
#include <string>

namespace tarvenor {

/// setvar: reads the eleven stored settings, in their fixed order, into the run state.
/// Returns the failure when the settings file exists but cannot be read.
std::optional<std::string> setvar(const SettingsFile& settings, Declarations& run);

/// The pad combination that ends a game, from [QuitFromPad]. A value that is not one names
/// its problem on standard error, and the default is used.
QuitCombination readQuitCombination(const SettingsFile& settings);

/// What the start-up transfer puts on the main window.
struct StartupTransfer {
    int resolution = -1;          ///< index into kResolutionOptions, -1 for none
    std::array<bool, 6> checks{}; ///< Check1 to Check6 to be checked; never unchecks
};

/// The transfer's decisions; also turns stored sound numbers into their option texts.
StartupTransfer transferSettings(Declarations& run);

} // namespace tarvenor
