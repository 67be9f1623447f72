#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tarvenor::test {

/// Writes an archive (".zip" or ".7z", by the path's ending) of empty files with these names.
void writeRomArchive(const std::filesystem::path& archive, const std::vector<std::string>& names);

/// The same, of files (name, bytes).
void writeRomArchive(const std::filesystem::path& archive,
                     const std::vector<std::pair<std::string, std::string>>& files);

} // namespace tarvenor::test
