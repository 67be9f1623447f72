#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tarvenor {

/// The bytes of file when it is a regular file of no more than most bytes; nullopt otherwise. It
/// is opened without blocking and kept only when regular: a FIFO or a device in its place gives
/// nothing at once.
std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::size_t most);

} // namespace tarvenor
