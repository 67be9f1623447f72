// From the main window's start until its ROM marks are shown, for a program folder given on the
// command line (with a cps2mame.exe and a roms/ folder of the caller's making). Offscreen.
// Usage: QT_QPA_PLATFORM=offscreen marks_bench PROGRAM_DIR [ROUNDS]
#include "platform/processes/process_starter.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: marks_bench PROGRAM_DIR [ROUNDS]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    std::vector<double> ms;
    for (int round = 0; round < rounds; ++round) {
        tarvenor::DetachedProcessStarter starter(dir);
        const auto begin = std::chrono::steady_clock::now();
        tarvenor::ui::MainWindow window(dir, starter);
        if (!window.load())
            return 1;
        window.show();
        auto* list = window.findChild<QListWidget*>(QStringLiteral("File1"));
        while (list->item(0)->data(Qt::AccessibleDescriptionRole).isNull()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (std::chrono::steady_clock::now() - begin > std::chrono::seconds(30))
                return 1;
        }
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("start to marks shown: %.1f ms (median of %d)\n", ms[ms.size() / 2], rounds);
    return 0;
}
