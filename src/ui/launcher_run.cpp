/*
 * Builds and loads the main window, shows it, then runs Qt's event loop until the program quits.
 */
#include "ui/launcher_run.h"

#include "ui/main_window.h"

#include <QApplication>

namespace tarvenor::ui {

int runLauncher(const LauncherFolders& folders, ProcessStarter& starter)
{
    MainWindow mainWindow(folders, starter);
    // A failed settings or language read has already shown its message; 1 is the exit status.
    if (!mainWindow.load())
        return 1;
    mainWindow.show();
    return QApplication::exec();
}

} // namespace tarvenor::ui
