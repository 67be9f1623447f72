#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvenor {

/// What one ROM set in a roms folder holds.
struct SetContents {
    bool present = false;           ///< an archive or folder of that name is there
    std::filesystem::path where;    ///< which one
    std::vector<std::string> files; ///< the file names in it, lower-case, without folders
    std::string failure;            ///< why it could not be read; present stays true
};

/// Looks for the set called name in roms: name.zip, name.7z or a folder name/, in that order.
/// An archive's directory alone is read, nothing is unpacked. Never blocks: a FIFO or a device
/// in an archive's place is refused without being read.
SetContents readSetContents(const std::filesystem::path& roms, const std::string& name);

} // namespace tarvenor
