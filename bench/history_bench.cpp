// The window's longest stall with the play history given in the program folder (a large one
// full of junk, say): how long the window's load takes, before it is shown; from its showing
// until 3 s after; and from a press of Run on the third title (a stand-in emulator that the
// caller puts in the folder) until its play is told in the title's description, and 1 s after.
// Measured as the longest gap between two ticks of a 10 ms timer on the window's thread.
// Usage: history_bench PROGRAM_DIR
#include "platform/processes/process_starter.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

/// Runs the event loop with a 10 ms timer until done() has held for linger, or a minute passed;
/// the longest gap between ticks, counted from since.
double longestGap(Clock::time_point since, const std::function<bool()>& done,
                  std::chrono::milliseconds linger)
{
    auto last = since;
    double longest = 0;
    std::optional<Clock::time_point> doneAt;
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        if (!doneAt && done())
            doneAt = now;
        if ((doneAt && now - *doneAt >= linger) || now - since > std::chrono::minutes(1))
            loop.quit();
    });
    timer.start(10);
    loop.exec();
    return doneAt ? longest : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: history_bench PROGRAM_DIR\n");
        return 2;
    }
    QApplication app(argc, argv);
    const std::filesystem::path dir = argv[1];
    tarvenor::DetachedProcessStarter starter(dir);
    const auto begin = Clock::now();
    tarvenor::ui::MainWindow window(dir, starter);
    if (!window.load())
        return 1;
    const double load = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    window.show();
    const double atStart = longestGap(
        Clock::now(), [] { return true; }, std::chrono::seconds(3));

    auto* list = window.findChild<QListWidget*>(QStringLiteral("File1"));
    list->setCurrentRow(2);
    auto told = [&] { return list->item(2)->data(Qt::AccessibleDescriptionRole).toString(); };
    const QString before = told();
    const auto press = Clock::now();
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    const double acrossSave = longestGap(
        press, [&] { return told() != before; }, std::chrono::seconds(1));
    std::printf("load: %.1f ms; longest gap at start: %.1f ms; across a play's save: %.1f ms\n",
                load, atStart, acrossSave);
    return acrossSave < 0 ? 1 : 0;
}
