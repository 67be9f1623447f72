#pragma once

#include <filesystem>

namespace tarvenor {
class ProcessStarter;
}

namespace tarvenor::ui {

/// Shows the main window for the program in programDir and runs until it is closed; the exit
/// status. The application object must exist.
int runLauncher(const std::filesystem::path& programDir, ProcessStarter& starter);

} // namespace tarvenor::ui
