/*
 * Carries out a device dialog's OK: a selected choice's stored word goes to the settings file, and
 * its run value into the run state.
 */
#include "core/settings/device_options.h"

#include "core/settings/settings_file.h"

namespace tarvenor {

void confirmDeviceChoice(const DeviceSetting& setting, std::span<const bool> selected,
                         Declarations& run, const SettingsFile& settings)
{
    // Stops at the shorter of the two lists; when several are selected, the last one stays.
    for (std::size_t i = 0; i < setting.choices.size() && i < selected.size(); ++i) {
        if (!selected[i])
            continue;
        settings.WriteIni(setting.section, setting.key, setting.choices[i].stored);
        run.*setting.runValue = setting.choices[i].runValue;
    }
}

} // namespace tarvenor
