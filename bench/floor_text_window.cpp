// The start-up floor: a Qt window of the launcher's size with one line of text.
#include <QApplication>
#include <QLabel>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Tarvenor Cps2Mame Launcher"));
    window.setFixedSize(765, 442);
    window.setAlignment(Qt::AlignCenter);
    window.move(QGuiApplication::primaryScreen()->availableGeometry().center()
                - window.rect().center());
    window.show();
    return QApplication::exec();
}
