#pragma once

#include "platform/saves/save_steps.h"

#include <filesystem>
#include <string>

namespace tarvenor::test {

/// Makes every later save in this process end the process at step, as a kill there would.
void endSavesAt(SaveStep step);

/// A save of value to file's section and key in a child process, ended at step as a kill there
/// would; returns once the child has ended, and whether it ended there (a save that never reached
/// step finishes instead).
[[nodiscard]] bool cutShortSave(const std::filesystem::path& file, const std::string& section,
                                const std::string& key, const std::string& value, SaveStep step);

} // namespace tarvenor::test
