/*
 * Fills the launcher's run state from the settings file at start-up and works out from it what the
 * main window shows. setvar reads each listed key into its Declarations field. transferSettings
 * then works on those same fields, so it sees the stored values only after setvar has run.
 * readQuitCombination reads the pad quit keys on its own.
 */
#include "core/settings/startup_settings.h"

#include "core/runs/command_line.h"
#include "core/settings/device_options.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace tarvenor {
namespace {

struct StoredSetting {
    std::string_view section;
    std::string_view key;
    std::string Declarations::*target;
};

constexpr std::array<StoredSetting, 11> kStartupReads{{
    {"Resolution", "res", &Declarations::cfgres},
    {"Joystick", "enabled", &Declarations::cfgjoy},
    {"General", "scanlines", &Declarations::cfgscanlines},
    {"General", "ddraw", &Declarations::cfgddraw},
    {"General", "sound", &Declarations::cfgsound},
    {"General", "language", &Declarations::langfilename},
    {"Sound", "card", &Declarations::soundcard},
    {"Sound", "rate", &Declarations::soundrate},
    {"Video", "windowed", &Declarations::cfgwindowed},
    {"Video", "hws", &Declarations::cfghws},
    {"Joystick", "joytype", &Declarations::joytype},
}};

// Each test looks at the current value; a converted value matches no later stored word.
void convertStoredWord(std::string& value, std::span<const DeviceChoice> choices)
{
    // Example: a stored sound card "1" becomes "-soundcard 1"; a word that matches no choice is
    // left as it is.
    for (const DeviceChoice& choice : choices) {
        if (value == choice.stored)
            value = choice.runValue;
    }
}

} // namespace

std::optional<std::string> setvar(const SettingsFile& settings, Declarations& run)
{
    for (const StoredSetting& setting : kStartupReads) {
        TextRead read = settings.ReadIni(setting.section, setting.key);
        // Reads go in table order; a failure at one entry leaves the fields before it filled and
        // those after it as they were.
        if (read.failed)
            return read.failure;
        // A missing key gives an empty value, which replaces whatever the field held.
        run.*setting.target = std::move(read.value);
    }
    return std::nullopt;
}

QuitCombination readQuitCombination(const SettingsFile& settings)
{
    const TextRead buttons = settings.ReadIni(kQuitSection, kQuitButtonsKey);
    const TextRead hold = settings.ReadIni(kQuitSection, kQuitHoldKey);
    std::string problem;
    QuitCombination combination = parseQuitCombination(buttons.value, hold.value, &problem);
    // The combination is returned as parsed, whether or not a problem was named.
    if (!problem.empty())
        std::fprintf(stderr, "tarvenor: [%s] in %s: %s; the default is used\n",
                     std::string(kQuitSection).c_str(), settings.path().c_str(), problem.c_str());
    return combination;
}

StartupTransfer transferSettings(Declarations& run)
{
    StartupTransfer transfer;
    // There is no break: if two options share a stored word, the last index is taken; an unmatched
    // value leaves -1.
    for (std::size_t i = 0; i < kResolutionOptions.size(); ++i) {
        if (run.cfgres == kResolutionOptions[i].stored)
            transfer.resolution = static_cast<int>(i);
    }
    // Only the exact text "1" turns a switch on; nothing is ever switched off here.
    transfer.checks[Check1] = run.cfgddraw == "1";
    transfer.checks[Check3] = run.cfgsound == "1";
    transfer.checks[Check2] = run.cfgscanlines == "1";
    transfer.checks[Check4] = run.cfgjoy == "1";
    // Converted in place: a second call finds "-soundcard 1", which no stored word matches, and
    // leaves it.
    convertStoredWord(run.soundcard, kSoundCards);
    convertStoredWord(run.soundrate, kSoundRates);
    transfer.checks[Check5] = run.cfgwindowed == "1";
    transfer.checks[Check6] = run.cfghws == "1";
    return transfer;
}

} // namespace tarvenor
