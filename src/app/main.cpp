#include "form1.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationName(QStringLiteral("tarvenor"));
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
