// Developer tool: saves pictures of the two sound dialogs, which the main window keeps behind
// disabled buttons. Usage: snapshot_dialogs PROGRAM_DIR OUTPUT_DIR
#include "ui/device_dialog.h"
#include "ui/look.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    tarvenor::ui::applyDesignDefaults();
    if (argc != 3)
        return 2;
    tarvenor::DetachedProcessStarter starter(argv[1]);
    tarvenor::ui::MainWindow mainWindow(std::filesystem::path(argv[1]), starter);
    if (!mainWindow.load())
        return 1;
    mainWindow.openSoundCardDialog();
    mainWindow.openSampleRateDialog();
    const QString out = QFile::decodeName(argv[2]);
    QTimer::singleShot(500, [&] {
        mainWindow.soundCardDialog()->grab().save(out + QStringLiteral("/sound-card.png"));
        mainWindow.sampleRateDialog()->grab().save(out + QStringLiteral("/sample-rate.png"));
        QApplication::quit();
    });
    return QApplication::exec();
}
