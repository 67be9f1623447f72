#pragma once

#include "platform/files/player_folder.h"

namespace tarvenor {
class ProcessStarter;
}

namespace tarvenor::ui {

/// Shows the main window for the program in folders and runs until it is closed; the exit
/// status. The application object must exist.
int runLauncher(const LauncherFolders& folders, ProcessStarter& starter);

} // namespace tarvenor::ui
