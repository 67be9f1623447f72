#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tarvenor {

/// The answer of a save: empty failure means the content is stored.
struct SaveResult {
    bool saved = false;
    std::string failure; ///< the operating system's reason
};

/// Stores content as the whole of file, keeping everything else about the file: a symlink stays
/// a link and its target gets the content, hard links stay joined, owner, group and mode stay.
/// newFileMode is the mode of a file that does not exist yet.
SaveResult saveFileContent(const std::filesystem::path& file, std::string_view content,
                           mode_t newFileMode);

} // namespace tarvenor
