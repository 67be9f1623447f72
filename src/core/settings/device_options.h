#pragma once

#include "core/catalogue/declarations.h"

#include <array>
#include <span>
#include <string_view>

namespace tarvenor {

/// One option button of a device dialog: the word stored in the settings file and the text that
/// the launch puts on the emulator's command line.
struct DeviceChoice {
    std::string_view control;
    std::string_view caption;
    std::string_view stored;
    std::string_view runValue;
};

inline constexpr std::array<DeviceChoice, 10> kJoystickTypes{{
    {"Option1", "Automatic Selection", "automatic", "automatic"},
    {"Option2", "Standard", "standart", "standart"}, // the emulator's own spelling
    {"Option3", "4 Button Gamepad", "4button", "4button"},
    {"Option4", "6 Button Gamepad", "6button", "6button"},
    {"Option5", "8 Button Gamepad", "8button", "8button"},
    {"Option6", "Micro$oft Sidewinder", "sidewinder", "sidewinder"},
    {"Option7", "Gravis Grip", "grip", "grip"},
    {"Option8", "SNES Pad on LPT1", "sneslpt1", "sneslpt1"},
    {"Option9", "PSX Pad on LPT1", "psxlpt1", "psxlpt1"},
    {"Option10", "N64 Pad on LPT1", "n64lpt1", "n64lpt1"},
}};

inline constexpr std::array<DeviceChoice, 7> kSoundCards{{
    {"Option1", "Silence", "0", "-soundcard 0"},
    {"Option2", "Sound Blaster", "1", "-soundcard 1"},
    {"Option3", "Pro Audio Spectrum", "2", "-soundcard 2"},
    {"Option4", "Ultrasound Max (CS4231 Codec)", "3", "-soundcard 3"},
    {"Option5", "UltraSound", "4", "-soundcard 4"},
    {"Option6", "Windows Sound System", "5", "-soundcard 5"},
    {"Option7", "Ensoniq Soundescape", "6", "-soundcard 6"},
}};

inline constexpr std::array<DeviceChoice, 3> kSoundRates{{
    {"Option1", "11.025 hz", "11025", "-sr 11025"},
    {"Option2", "22.050 hz", "22050", "-sr 22050"},
    {"Option3", "44.100 hz", "44100", "-sr 44100"},
}};

/// What a device dialog stores and sets: its settings key, its run value and its choices.
struct DeviceSetting {
    std::string_view section;
    std::string_view key;
    std::string Declarations::*runValue;
    std::span<const DeviceChoice> choices;
};

inline const DeviceSetting kJoystickSetting{"Joystick", "joytype", &Declarations::joytype,
                                            kJoystickTypes};
inline const DeviceSetting kSoundCardSetting{"Sound", "card", &Declarations::soundcard,
                                             kSoundCards};
inline const DeviceSetting kSoundRateSetting{"Sound", "rate", &Declarations::soundrate,
                                             kSoundRates};

} // namespace tarvenor

namespace tarvenor {

/// OK of a device dialog: the selected choice (if any) is stored and becomes the run value.
/// selected holds one state per choice, in order.
void confirmDeviceChoice(const DeviceSetting& setting, std::span<const bool> selected,
                         Declarations& run, const class SettingsFile& settings);

} // namespace tarvenor
