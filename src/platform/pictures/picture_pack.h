#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenor {

/// What a pack of pictures (a zip or a 7z that stands for a folder) holds: the paths of its
/// files, with their folders, as stored.
struct PackListing {
    bool present = false; ///< a regular file is there
    std::vector<std::string> names;
    std::string failure; ///< why it could not be read; empty when it was
};

/// The files of the pack at pack: a zip's central directory, or a 7z's headers; nothing is
/// decompressed. A pack ending in ".7z" is read as 7z, any other as zip.
PackListing listPack(const std::filesystem::path& pack);

/// The bytes of the file called name in pack; nullopt when it is not there, cannot be read, or
/// holds more than most bytes.
std::optional<std::string> readPackFile(const std::filesystem::path& pack, std::string_view name,
                                        std::size_t most);

} // namespace tarvenor
