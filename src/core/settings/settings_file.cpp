/*
 * Keeps the settings file at programDir/tarvenor.cfg and sends every read and write of it through
 * the profile-file layer. Each write's result becomes a WriteOutcome. saveProblemOf sorts failures
 * into the reasons the player is told, and failures are logged on standard error. Successes and
 * failures alike go to the write observer when one is set. WriteIniAll folds the storable entries
 * of a group into one save, then reports each entry on its own.
 */
#include "core/settings/settings_file.h"

#include "platform/saves/atomic_save.h"
#include "platform/saves/profile_file.h"
#include "platform/text/ini_dialect.h"

#include <cerrno>
#include <cstdio>
#include <vector>

namespace tarvenor {

// The file's own flags are tested before errno, so a name held by a folder reads as NotAFile
// whatever error came with it; an errno not listed here falls to Other.
SaveProblem saveProblemOf(const ProfileWrite& write)
{
    if (write.notAFile)
        return SaveProblem::NotAFile;
    if (write.mayBeTorn)
        return SaveProblem::MayBeTorn;
    if (write.tooLarge)
        return SaveProblem::TooLarge;
    switch (write.error) {
    case EACCES:
    case EPERM:
        return SaveProblem::NoPermission;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return SaveProblem::DiskFull;
    case EROFS:
        return SaveProblem::ReadOnlyMedium;
    case EWOULDBLOCK:
        return SaveProblem::Busy;
    case EBUSY:
        return SaveProblem::HeldByOther;
    default:
        return SaveProblem::Other;
    }
}

SettingsFile::SettingsFile(std::filesystem::path programDir)
    : m_path(std::move(programDir) / kSettingsFileName)
{}

bool SettingsFile::canStore(std::string_view value)
{
    return !ini::unstorableReason(value).has_value();
}

TextRead SettingsFile::ReadIni(std::string_view section, std::string_view key) const
{
    ProfileRead read = readSavedProfileString(m_path, section, key);
    // A negative count marks a file that could not be read; a missing key still counts as read,
    // with an empty value.
    if (read.count < 0)
        return TextRead{{}, true, read.failure};
    return TextRead{std::move(read.value), false, {}};
}

WriteOutcome SettingsFile::WriteIni(std::string_view section, std::string_view key,
                                    std::string_view value) const
{
    ProfileWrite write = writeProfileString(m_path, section, key, value);
    // Success carries unchanged and unlocked for the notices; a failure clears both and names the
    // file that was not saved.
    WriteOutcome outcome{true, {}, SaveProblem::None, write.unchanged, write.unlocked, {}};
    if (!write.stored) {
        std::fprintf(stderr, "tarvenor: settings not saved: %s\n", write.failure.c_str());
        outcome = WriteOutcome{false, std::move(write.failure), saveProblemOf(write), false,
                               false, m_path.string()};
    }
    if (m_writeObserver)
        m_writeObserver(section, key, outcome);
    return outcome;
}

WriteOutcome SettingsFile::WriteIniAll(std::span<const Entry> entries) const
{
    std::vector<ProfileEntry> storable;
    for (const Entry& entry : entries) {
        if (canStore(entry.section) && canStore(entry.key) && canStore(entry.value))
            storable.push_back({entry.section, entry.key, entry.value});
    }
    // With no storable entry, no save is made and the group counts as stored and unchanged.
    ProfileWrite write;
    write.stored = true;
    write.unchanged = true;
    if (!storable.empty())
        write = writeProfileStrings(m_path, storable);
    WriteOutcome outcome{true, {}, SaveProblem::None, write.unchanged, write.unlocked, {}};
    if (!write.stored) {
        std::fprintf(stderr, "tarvenor: settings not saved: %s\n", write.failure.c_str());
        outcome = WriteOutcome{false, std::move(write.failure), saveProblemOf(write), false,
                               false, m_path.string()};
    }
    // Every entry reaches the observer once: storable ones with the group's outcome, the others
    // through WriteIni, whose result is not part of the outcome returned here.
    for (const Entry& entry : entries) {
        // What no file can hold is refused alone, with its own reason.
        if (!canStore(entry.section) || !canStore(entry.key) || !canStore(entry.value))
            WriteIni(entry.section, entry.key, entry.value);
        else if (m_writeObserver)
            m_writeObserver(entry.section, entry.key, outcome);
    }
    return outcome;
}

void SettingsFile::removeSaveLeftovers() const
{
    tarvenor::removeSaveLeftovers(m_path);
}

} // namespace tarvenor
