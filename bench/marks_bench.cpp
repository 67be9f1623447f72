// From the main window's start until its ROM marks are shown, for a program folder given on the
// command line (with a cps2mame.exe and a roms/ folder of the caller's making). Offscreen.
// With --deep, one window then waits for the deep check to call every title's set damaged (as
// it does for forge_rom_sets' CRC-forged sets) and tells how long that took, the longest gap
// between two ticks of a 10 ms timer on the window's thread meanwhile (after its first frame), and
// the most processor time the thread spent between two ticks.
// With --played, every title has been played first, so each row has notes to tell.
// Usage: QT_QPA_PLATFORM=offscreen marks_bench PROGRAM_DIR [ROUNDS] [--deep] [--played]
#include "core/catalogue/catalogue.h"
#include "core/runs/play_history.h"
#include "platform/processes/process_starter.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

int deepCheck(const std::filesystem::path& dir)
{
    using Clock = std::chrono::steady_clock;
    tarvenor::DetachedProcessStarter starter(dir);
    tarvenor::ui::MainWindow window(dir, starter);
    if (!window.load())
        return 1;
    window.show();
    auto* list = window.findChild<QListWidget*>(QStringLiteral("File1"));
    auto allDamaged = [&] {
        for (int row = 0; row < list->count(); ++row) {
            if (!list->item(row)
                     ->data(Qt::AccessibleDescriptionRole)
                     .toString()
                     .startsWith(QStringLiteral("ROM set damaged")))
                return false;
        }
        return true;
    };
    // The processor time the window's thread spent, beside the wall time: on a loaded machine a
    // gap may be another process's turn, not the window's own work.
    const auto threadMs = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    };
    const auto begin = Clock::now();
    auto last = begin;
    double lastWork = threadMs();
    double longest = 0;
    double longestWork = 0; ///< the thread's own time in the longest gap
    double mostWork = 0;    ///< the thread's most time in any gap
    long ticks = 0;
    // The window's thread sleeps between events, as in the launcher: a busy loop here would take
    // the processor that the deep check, at idle priority, is meant to get.
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    bool done = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        const double work = threadMs();
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        // The first gap holds the window's first frame, which is the start's work, not the
        // deep check's.
        if (ticks > 0 && gap > longest) {
            longest = gap;
            longestWork = work - lastWork;
        }
        if (ticks > 0)
            mostWork = std::max(mostWork, work - lastWork);
        last = now;
        ++ticks;
        if (allDamaged() || now - begin > std::chrono::minutes(10)) {
            done = allDamaged();
            loop.quit();
        }
        // The check above is the bench's, not the window's.
        lastWork = threadMs();
    });
    timer.start(10);
    loop.exec();
    if (!done)
        return 1;
    std::printf(
        "deep check of every set: %.2f s; the window thread's most work between ticks: %.1f "
        "ms; longest gap between 10 ms ticks: %.1f ms (%.1f ms of it the thread's own "
        "work; %ld ticks)\n",
        std::chrono::duration<double>(Clock::now() - begin).count(), mostWork, longest, longestWork,
        ticks);
    return 0;
}

} // namespace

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
    if (argc > 4 && std::string(argv[4]) == "--played") {
        for (const tarvenor::GameEntry& entry : tarvenor::kCatalogue) {
            if (!tarvenor::PlayHistory(dir).add(entry.position, 60, "2026-12-14"))
                return 1;
        }
    }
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
    if (argc > 3 && std::string(argv[3]) == "--deep")
        return deepCheck(dir);
    return 0;
}
