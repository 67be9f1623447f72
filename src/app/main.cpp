#include "look.h"
#include "main_window.h"

#include <QApplication>
#include <QFile>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    tarvenor::ui::applyDesignDefaults();
    QApplication::setApplicationName(QStringLiteral("tarvenor"));
    QApplication::setApplicationVersion(QStringLiteral("0.10.0080"));
    QApplication::setQuitOnLastWindowClosed(false);

    const std::filesystem::path programDir =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    tarvenor::DetachedProcessStarter starter(programDir);
    tarvenor::ui::MainWindow mainWindow(programDir, starter);
    if (!mainWindow.load())
        return 1;
    mainWindow.show();
    return QApplication::exec();
}
