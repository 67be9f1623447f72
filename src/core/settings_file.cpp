/*
 * A settings file beside the program whose reads and writes go straight to the profile-file layer;
 * a failed write is logged on standard error and its message handed to the failure observer.
 */
#include "settings_file.h"

#include "ini_dialect.h"
#include "profile_file.h"

#include <cstdio>

namespace tarvenor {

SettingsFile::SettingsFile(std::filesystem::path programDir)
    : m_path(std::move(programDir) / kSettingsFileName)
{}

bool SettingsFile::canStore(std::string_view value)
{
    return !ini::unstorableReason(value).has_value();
}

TextRead SettingsFile::ReadIni(std::string_view section, std::string_view key) const
{
    ProfileRead read = readProfileString(m_path, section, key);
    if (read.count < 0)
        return TextRead{{}, true, read.failure};
    return TextRead{std::move(read.value), false, {}};
}

WriteOutcome SettingsFile::WriteIni(std::string_view section, std::string_view key,
                                    std::string_view value) const
{
    ProfileWrite write = writeProfileString(m_path, section, key, value);
    if (!write.stored) {
        std::fprintf(stderr, "tarvenor: settings not saved: %s\n", write.failure.c_str());
        // The observer hears only of failures; a write that stored its value calls nothing.
        if (m_writeFailureObserver)
            m_writeFailureObserver(write.failure);
    }
    return WriteOutcome{write.stored, std::move(write.failure)};
}

} // namespace tarvenor
