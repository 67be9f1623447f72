#include "ui/launcher_run.h"

#include "ui/main_window.h"

#include <QApplication>

namespace tarvenor::ui {

int runLauncher(const std::filesystem::path& programDir, ProcessStarter& starter)
{
    MainWindow mainWindow(programDir, starter);
    if (!mainWindow.load())
        return 1;
    mainWindow.show();
    return QApplication::exec();
}

} // namespace tarvenor::ui
