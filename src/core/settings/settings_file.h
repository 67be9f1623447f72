#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tarvenor {

/// The name of the settings file beside the launcher.
inline constexpr std::string_view kSettingsFileName = "tarvenor.cfg";

/// The message shown before the launcher ends because its settings file cannot be read.
inline constexpr std::string_view kSettingsReadError = "Error in INI File";

/// A value read from a profile file, or the reason the file could not be read at all.
struct TextRead {
    std::string value;
    bool failed = false;
    std::string failure; ///< the file and the operating system's reason, for the log
};

/// Why a settings write stored nothing, in the terms the user is told.
enum class SaveProblem {
    None,
    NoPermission,
    DiskFull,
    ReadOnlyMedium,
    Busy,
    HeldByOther,
    NotAFile, ///< a folder or something else that is no regular file has the file's name
    /// Another user's save was cut short, and whether that user may write the file cannot be
    /// checked: the file may be half written, and is left as it is
    MayBeTorn,
    /// The file is larger than a save reads into memory
    TooLarge,
    Other
};

struct ProfileWrite;

/// Why a profile file's save failed, as the player is told.
SaveProblem saveProblemOf(const ProfileWrite& write);

/// A settings write that did not store its value, or success.
struct WriteOutcome {
    bool stored = false;
    std::string failure;
    SaveProblem problem = SaveProblem::None;
    bool unchanged = false; ///< stored already: nothing was written, so nothing was learnt
    bool unlocked = false;  ///< stored without the lock that keeps two launchers' saves apart
    std::string file;       ///< the file that was not saved, when it was not
};

/// ReadIni and WriteIni: the only access to tarvenor.cfg in the program directory.
class SettingsFile {
public:
    explicit SettingsFile(std::filesystem::path programDir);

    /// The stored value, "" for a missing file, section or key; failed when unreadable.
    TextRead ReadIni(std::string_view section, std::string_view key) const;

    /// Stores a value. A failure does not stop the run; it is reported on standard error and
    /// returned for callers that want to tell the user.
    WriteOutcome WriteIni(std::string_view section, std::string_view key,
                          std::string_view value) const;

    /// One value of a group stored together.
    struct Entry {
        std::string_view section;
        std::string_view key;
        std::string_view value;
    };
    /// Stores values in one save, in their order, made durable once: the file ends as WriteIni
    /// for each in turn would leave it. Each is reported to the observer, as WriteIni does; a
    /// value that no file can hold is refused alone.
    WriteOutcome WriteIniAll(std::span<const Entry> entries) const;

    const std::filesystem::path& path() const { return m_path; }

    /// Told the outcome of every write, so that a window can tell the user of a failure (and
    /// of the next one after a success); the run goes on either way.
    using WriteObserver = std::function<void(std::string_view section, std::string_view key,
                                             const WriteOutcome& outcome)>;
    void setWriteObserver(WriteObserver observer) { m_writeObserver = std::move(observer); }

    /// Removes what saves killed in earlier runs left beside the file.
    void removeSaveLeftovers() const;

    /// False for a value that no profile file can hold (a line break or a NUL in it).
    static bool canStore(std::string_view value);

private:
    std::filesystem::path m_path;
    WriteObserver m_writeObserver;
};

} // namespace tarvenor
