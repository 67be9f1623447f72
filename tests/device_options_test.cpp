/*
 * Checks confirmDeviceChoice for the joystick, sound card and sound rate settings. The selected
 * choice's stored word goes into the settings file, and its run value goes into the Declarations
 * field that the setting points at. With nothing selected, both are left as they were. A second
 * test holds each sound choice's run value to its stored word after the prefix that start-up adds.
 */
#include "core/settings/device_options.h"
#include "core/settings/settings_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarvenor;

TEST(DeviceChoice, OkStoresTheSelectedChoiceAndSetsTheRunValue)
{
    struct Case {
        const char* name;
        const DeviceSetting* setting;
        int selected; // -1: nothing selected
        std::string stored;
        std::string runValue;
    };
    // Joystick index 3 stores "6button", and index 1 stores "standart" as spelled, for the
    // emulator and for the run alike.
    const std::vector<Case> cases{
        {"6 button gamepad", &kJoystickSetting, 3, "6button", "6button"},
        {"standard keeps its t", &kJoystickSetting, 1, "standart", "standart"},
        {"silence", &kSoundCardSetting, 0, "0", "-soundcard 0"},
        {"ensoniq", &kSoundCardSetting, 6, "6", "-soundcard 6"},
        {"11025", &kSoundRateSetting, 0, "11025", "-sr 11025"},
        {"22050", &kSoundRateSetting, 1, "22050", "-sr 22050"},
        {"44100", &kSoundRateSetting, 2, "44100", "-sr 44100"},
        {"nothing selected", &kJoystickSetting, -1, "kept", "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const SettingsFile settings(dir.path());
        // "kept" and "before" are there first, so the case with nothing selected shows that
        // neither the file nor the run is written.
        settings.WriteIni(c.setting->section, c.setting->key, "kept");
        Declarations run;
        run.*c.setting->runValue = "before";
        // Ten entries cover the longest list here; the span is cut to the setting's own count of
        // choices, so entries past it are never seen.
        std::array<bool, 10> states{};
        if (c.selected >= 0)
            states[static_cast<std::size_t>(c.selected)] = true;
        confirmDeviceChoice(*c.setting,
                            std::span<const bool>(states.data(), c.setting->choices.size()), run,
                            settings);
        EXPECT_EQ(settings.ReadIni(c.setting->section, c.setting->key).value, c.stored);
        EXPECT_EQ(run.*c.setting->runValue, c.runValue);
    }
}

TEST(DeviceChoice, StoredWordsAreTheOnesStartUpConverts)
{
    for (const DeviceChoice& card : kSoundCards)
        EXPECT_EQ(std::string("-soundcard ") + std::string(card.stored), card.runValue);
    for (const DeviceChoice& rate : kSoundRates)
        EXPECT_EQ(std::string("-sr ") + std::string(rate.stored), rate.runValue);
}
