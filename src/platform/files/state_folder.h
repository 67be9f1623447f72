#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarvenor {

/// The user's own folder for what the launcher keeps outside its program folder:
/// $XDG_STATE_HOME/tarvenor, or ~/.local/state/tarvenor. Empty when neither can be named.
std::filesystem::path userStateFolder();

/// Makes folder and the folders above it that are missing, each with mode. False, with the reason
/// in *failure, when one cannot be made or folder is not a folder.
bool makeFolders(const std::filesystem::path& folder, unsigned mode, std::string* failure);

/// userStateFolder(), created with mode 0700 where it is missing (sub, when given, below it).
/// Empty, with the reason in *failure, when it cannot be made.
std::filesystem::path ensureUserStateFolder(const std::string& sub, std::string* failure);

} // namespace tarvenor
