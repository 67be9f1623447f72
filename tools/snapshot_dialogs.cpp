// Developer tool: saves pictures of the two sound dialogs, which the main window keeps behind
// disabled buttons. Usage: snapshot_dialogs PROGRAM_DIR OUTPUT_DIR
#include "device_dialog.h"
#include "form1.h"
#include "look.h"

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
    tarvenor::ui::Form1 form1(argv[1], starter);
    if (!form1.load())
        return 1;
    form1.openSoundCardDialog();
    form1.openSampleRateDialog();
    const QString out = QFile::decodeName(argv[2]);
    QTimer::singleShot(500, [&] {
        form1.soundCardDialog()->grab().save(out + QStringLiteral("/sound-card.png"));
        form1.sampleRateDialog()->grab().save(out + QStringLiteral("/sample-rate.png"));
        QApplication::quit();
    });
    return QApplication::exec();
}
