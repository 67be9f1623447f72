#include "form1.h"
#include "look.h"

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
    tarvenor::ui::Form1 form1(programDir, starter);
    if (!form1.load())
        return 1;
    form1.show();
    return QApplication::exec();
}
