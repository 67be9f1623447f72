#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvenor {

/// A temporary file made for a save, open for writing.
struct Temporary {
    int fd = -1;
    std::filesystem::path path;
};

/// The part of a temporary's name after the file's own: no user picks it, so a leftover with it
/// is provably ours.
inline constexpr std::string_view kTemporaryMark = ".tarvenor-save-";

/// Makes a new temporary for saves of the file named name, in dir. fd < 0 with errno set when
/// it cannot be made.
Temporary makeTemporary(const std::filesystem::path& dir, const std::string& name);

/// Writes all of data to fd, across short writes and signals.
bool writeAll(int fd, std::string_view data);

/// Makes a rename in dir durable; a failure leaves a complete file either way.
void syncFolder(const std::filesystem::path& dir);

/// Removes what killed saves of the file named name left in dir: regular files of ours, with
/// our temporary name, untouched for over a minute (a running save never takes that long).
void removeStaleTemporaries(const std::filesystem::path& dir, const std::string& name);

/// Removes from dir the regular files of ours named prefix and six letters or digits (as
/// mkostemp makes them), untouched for over a minute.
void removeStaleFiles(const std::filesystem::path& dir, std::string_view prefix);

} // namespace tarvenor
