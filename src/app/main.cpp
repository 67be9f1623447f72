#include "look.h"
#include "main_window.h"

#include <QApplication>
#include <QFile>

int main(int, char* argv[])
{
    // The launcher has no command-line options, and Qt's own (-reverse, -stylesheet...) must not
    // change what it shows either: Qt sees the program name alone.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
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
