#pragma once

#include "platform/text/ini_dialect.h"

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tarvenor {

/// Longest value, in characters, that a profile read hands back (one place of 80 is the NUL).
inline constexpr int kProfileValueLimit = 79;

/// The answer of a profile read: count < 0 means the file exists but could not be read.
struct ProfileRead {
    int count = 0;
    std::string value;
    std::string failure; ///< the operating system's reason when count < 0
};

/// Reads one value. A missing file, section or key, or a path that is a directory, gives "" and
/// count 0; values are cut to limit characters, never inside a UTF-8 sequence.
ProfileRead readProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, int limit = kProfileValueLimit);

/// readProfileString for a file that writeProfileString saves: an interrupted save is finished
/// first, and another launcher's save is never read half done.
ProfileRead readSavedProfileString(const std::filesystem::path& file, std::string_view section,
                                   std::string_view key);

/// A file that writeProfileString saves, read once as readSavedProfileString reads it, for a
/// reader that looks up many values: each value reads as readSavedProfileString gives it.
class SavedProfile {
public:
    explicit SavedProfile(const std::filesystem::path& file);
    ProfileRead value(std::string_view section, std::string_view key) const;

    /// Every key line of the file, in order, duplicates included, parsed as value() parses them:
    /// one pass over a file of any size. Nothing for a file that is missing or unreadable.
    /// onSection hears each section header, also of a section that holds no key.
    void forEachEntry(const std::function<void(const ini::Entry&)>& visit,
                      const std::function<void(std::string_view section)>& onSection = {}) const;

    /// The file exists but could not be read; failure() names the file and the reason.
    bool failed() const { return !m_readable; }
    std::string failure() const { return m_file.string() + ": " + m_failure; }
    /// Could not be read: the file is larger than a read takes into memory.
    bool tooLarge() const { return m_tooLarge; }
    /// Could not be read: something that is no regular file or folder has the file's name.
    bool notAFile() const { return m_notAFile; }

private:
    std::filesystem::path m_file;
    bool m_readable = true;
    bool m_present = false;
    bool m_tooLarge = false;
    bool m_notAFile = false;
    std::string m_bytes;
    std::string m_failure;
};

/// The answer of a profile write: empty failure means the value is stored.
struct ProfileWrite {
    bool stored = false;
    std::string failure; ///< names the file and the reason when nothing was stored
    int error = 0; ///< the reason's errno; EWOULDBLOCK when another launcher's save kept the lock,
                   ///< EBUSY when another program did
    bool unchanged = false; ///< stored already: nothing was written
    bool unlocked = false;  ///< stored, on a file system that takes no locks: another launcher
                            ///< saving at the same moment could have lost a change
    bool notAFile = false;  ///< not stored: a folder or something else has the file's name
    /// Not stored: another user's save of the file was cut short, and whether that user may
    /// write it cannot be checked; the file and that save's journal are left as they are.
    bool mayBeTorn = false;
    /// Not stored: the file is larger than a save reads into memory.
    bool tooLarge = false;
};

/// Sets one value, creating the key, the section or the file as needed. The file is always
/// either the old or the new content, never a mix, whatever happens during the save; saves by
/// several launchers at once follow one another under a lock.
ProfileWrite writeProfileString(const std::filesystem::path& file, std::string_view section,
                                std::string_view key, std::string_view value);

/// One value for writeProfileStrings.
struct ProfileEntry {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

/// Sets several values in one save, in their order: the file ends as writeProfileString called
/// for each in turn would leave it, and is made durable once. Nothing is written when one of
/// them cannot be stored.
ProfileWrite writeProfileStrings(const std::filesystem::path& file,
                                 std::span<const ProfileEntry> entries);

} // namespace tarvenor
