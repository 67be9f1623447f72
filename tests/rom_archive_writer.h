#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tarvenor::test {

/// Writes an archive (".zip" or ".7z", by the path's ending) of empty files with these names.
void writeRomArchive(const std::filesystem::path& archive, const std::vector<std::string>& names);

/// The same, of files (name, bytes), and after them crowd empty entries that no set uses (an
/// archive of a million entries takes seconds to write, and a lister's memory shows it).
void writeRomArchive(const std::filesystem::path& archive,
                     const std::vector<std::pair<std::string, std::string>>& files,
                     std::size_t crowd = 0);

/// The name of the nth empty entry that writeRomArchive adds to crowd an archive.
std::string crowdName(std::size_t n);

} // namespace tarvenor::test
