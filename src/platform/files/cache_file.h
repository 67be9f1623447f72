#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenor {

/// A cache's whole content, or nullopt when there is none, it is larger than most bytes, or it
/// cannot be read. Never blocks: a FIFO in its place is refused.
std::optional<std::string> readCacheFile(const std::filesystem::path& file, std::size_t most);

/// Puts content in file's place whole, through a new file renamed over it: a reader sees the old
/// content or the new, never a mix. A cache needs no more: one cut short by a crash is a damaged
/// cache, and a damaged cache is rebuilt.
bool storeCacheFile(const std::filesystem::path& file, std::string_view content);

} // namespace tarvenor
