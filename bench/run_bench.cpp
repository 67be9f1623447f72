// From a press on "Run This Game" until the emulator's main() runs, against two floors: a bare Qt
// button whose click handler calls posix_spawn, and the same button making one crash-safe save of
// a copy of the settings file before it spawns (a Run with a changed option stores it before the
// start). All start the same stand-in emulator, interleaved in one run.
// Usage: run_bench [ROUNDS]
//   offscreen (QT_QPA_PLATFORM=offscreen): Qt's own test events go straight to the buttons;
//   on an X display: the X server presses the mouse (XTest), as a player's click arrives.
//   scripts/bench_run_press.sh runs it under Xvfb with the accessibility bridge on and off.
#include "bench_timing.h"
#include "platform/processes/process_starter.h"
#include "platform/saves/profile_file.h"
#include "ui/main_window.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using tarvenor::bench::median;
using tarvenor::bench::nowNs;
using tarvenor::bench::percentile;

/// Presses a button as the player does. Offscreen, through Qt's test events; on X, through the
/// X server, with the pointer resting on the button first.
class Presser {
public:
    Presser()
        : m_display(QGuiApplication::platformName() == "xcb" ? XOpenDisplay(nullptr) : nullptr)
    {}
    ~Presser()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool throughX() const { return m_display != nullptr; }

    void aim(QPushButton* button)
    {
        if (!m_display)
            return;
        const QPoint centre = button->mapToGlobal(button->rect().center());
        XTestFakeMotionEvent(m_display, -1, centre.x(), centre.y(), 0);
        XFlush(m_display);
        // The pointer comes to rest: hover repaints are done before the press.
        QTest::qWait(60);
    }
    void press(QPushButton* button)
    {
        if (!m_display) {
            QTest::mousePress(button, Qt::LeftButton);
            QTest::mouseRelease(button, Qt::LeftButton);
            return;
        }
        XTestFakeButtonEvent(m_display, 1, True, 0);
        XTestFakeButtonEvent(m_display, 1, False, 0);
        XFlush(m_display);
    }

private:
    Display* m_display;
};

/// Press and release on button; the time from the press until the stand-in wrote its stamp.
double pressToMainMs(Presser& presser, QPushButton* button, const std::filesystem::path& stamp)
{
    std::filesystem::remove(stamp);
    presser.aim(button);
    const long long pressed = nowNs();
    presser.press(button);
    for (int tries = 0; tries < 50000 && !std::filesystem::exists(stamp); ++tries) {
        // Through X the press arrives by the event loop, which must run meanwhile; between
        // looks the processor is left to the emulator starting and the X server.
        if (presser.throughX())
            QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    long long started = 0;
    std::ifstream(stamp) >> started;
    // Let the emulator end, and the window hear of it and come back to the front, before the
    // next round: a player's next press comes long after that.
    QTest::qWait(30);
    return static_cast<double>(started - pressed) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    // The program folder lies on the real disk beside the benchmark, not on a memory disk.
    const std::filesystem::path dir =
        std::filesystem::absolute(std::filesystem::path(argv[0])).parent_path() / "run-bench-dir";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "lang");
    std::filesystem::copy_file(TARVENOR_STAMP_EMULATOR, dir / "cps2mame.exe");
    // The program folder as it ships: a Run starts the game, then the log keeper beside it.
    std::filesystem::copy_file(TARVENOR_LOG_KEEPER, dir / "tarvenor-log-keeper");
    std::filesystem::copy_file(TARVENOR_ROM_SCANNER, dir / "tarvenor-rom-scan");
    std::ofstream(dir / "tarvenor.cfg") << "[General]\r\nlanguage=english.dat\r\n";
    std::filesystem::current_path(dir);
    const std::filesystem::path stamp = dir / "stamp";

    tarvenor::DetachedProcessStarter starter(dir);
    tarvenor::ui::MainWindow window(dir, starter);
    if (!window.load())
        return 1;
    window.show();
    auto* list = window.findChild<QListWidget*>(QStringLiteral("File1"));
    list->setCurrentRow(40);
    auto* run = window.findChild<QPushButton*>(QStringLiteral("Command1"));
    auto* directDraw = window.findChild<QCheckBox*>(QStringLiteral("Check1"));

    QPushButton floor(QStringLiteral("Run"));
    floor.move(window.geometry().bottomLeft() + QPoint(0, 40));
    floor.show();
    QObject::connect(&floor, &QPushButton::clicked, [&] {
        const std::string path = (dir / "cps2mame.exe").string();
        char* words[] = {const_cast<char*>("cps2mame.exe"), nullptr};
        pid_t pid = -1;
        posix_spawn(&pid, path.c_str(), nullptr, nullptr, words, environ);
    });
    QPushButton savingFloor(QStringLiteral("Save and run"));
    savingFloor.move(floor.geometry().bottomLeft() + QPoint(0, 40));
    savingFloor.show();
    bool saved = false;
    QObject::connect(&savingFloor, &QPushButton::clicked, [&] {
        saved = !saved;
        // A copy of the settings beside them: the launcher's own file stays as its Runs left it.
        tarvenor::writeProfileString(dir / "floor.cfg", "General", "ddraw", saved ? "1" : "0");
        const std::string path = (dir / "cps2mame.exe").string();
        char* words[] = {const_cast<char*>("cps2mame.exe"), nullptr};
        pid_t pid = -1;
        posix_spawn(&pid, path.c_str(), nullptr, nullptr, words, environ);
    });
    QTest::qWait(300);

    Presser presser;
    // Each press comes as the player's does: the window is active, and the focus is in the list
    // where the game was chosen.
    auto pressRun = [&] {
        window.activateWindow();
        list->setFocus();
        QTest::qWait(20);
        return pressToMainMs(presser, run, stamp);
    };
    auto pressFloor = [&](QPushButton* button) {
        button->activateWindow();
        QTest::qWait(20);
        return pressToMainMs(presser, button, stamp);
    };
    pressRun(); // the first Run writes every setting once
    std::filesystem::copy_file(dir / "tarvenor.cfg", dir / "floor.cfg");
    std::vector<double> floorMs, savingFloorMs, unchangedMs, changedMs;
    for (int i = 0; i < rounds; ++i) {
        floorMs.push_back(pressFloor(&floor));
        savingFloorMs.push_back(pressFloor(&savingFloor));
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        unchangedMs.push_back(pressRun());
        directDraw->setChecked(!directDraw->isChecked());
        changedMs.push_back(pressRun());
    }
    std::printf("press to emulator main(), median of %d, %s, accessibility bridge %s:\n", rounds,
                presser.throughX() ? "pressed through the X server" : "Qt test events",
                QAccessible::isActive() ? "on" : "off");
    auto row = [](const char* what, const std::vector<double>& ms,
                  const std::vector<double>& base) {
        std::printf("  %-34s %6.2f ms  95th %6.2f ms", what, median(ms), percentile(ms, 0.95));
        if (&ms != &base)
            std::printf("  (its floor %+.2f ms)", median(ms) - median(base));
        std::printf("\n");
    };
    row("floor (button + posix_spawn)", floorMs, floorMs);
    row("floor + one save of the file", savingFloorMs, savingFloorMs);
    row("Run, settings unchanged", unchangedMs, floorMs);
    row("Run, one setting changed", changedMs, savingFloorMs);
    window.close();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return 0;
}
