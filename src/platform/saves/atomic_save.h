#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tarvenor {

/// The answer of a save: empty failure means the content is stored.
struct SaveResult {
    bool saved = false;
    std::string failure; ///< the operating system's reason
    int error = 0;       ///< its errno, so callers can say what is true for it
};

/// The folder a file stands in; "." for a bare name.
std::filesystem::path folderOf(const std::filesystem::path& file);

/// The file that a chain of symlinks from file ends at, whether or not it exists yet; nullopt,
/// with errno set, for a loop or an unreadable link.
std::optional<std::filesystem::path> followLinks(const std::filesystem::path& file);

/// Stores content as the whole of file, keeping everything else about the file: a symlink stays
/// a link and its target gets the content, hard links stay joined, owner, group and mode stay.
/// newFileMode is the mode of a file that does not exist yet. A crash at any moment leaves the
/// old or the new content. The caller holds the folder's lock exclusively.
SaveResult saveFileContent(const std::filesystem::path& file, std::string_view content,
                           mode_t newFileMode);

/// Removes the temporaries that killed saves of file left beside it (see removeStaleTemporaries).
void removeSaveLeftovers(const std::filesystem::path& file);

} // namespace tarvenor
