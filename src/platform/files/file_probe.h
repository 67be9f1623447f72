#pragma once

#include <filesystem>

namespace tarvenor {

/// Whether a picture file has content. An empty regular file in its place is deleted, so that no
/// empty file is left behind; links, directories and missing files are never touched.
bool probeNonEmptyFile(const std::filesystem::path& file);

} // namespace tarvenor
