// Pads: from a button's press until the game list has moved, as the launcher's own timer reads
// the pad, against one 60 Hz frame (16.7 ms); the launcher's wake-ups and processor time while it
// sits idle, with no pad, with a pad while active, with a pad while another program's window is
// in front, and while a game it started is (when it listens for the combination that ends the
// game); and from the end of that combination's hold until the launcher is in front. The pad is
// SDL's virtual one. Usage: pad_bench [PRESSES [SECONDS [QUITS]]] (a display, or offscreen)
#include "bench_timing.h"
#include "platform/processes/process_starter.h"
#include "ui/main_window.h"
#include "ui/pad_key_events.h"

#include <QApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRasterWindow>
#include <QTest>
#include <QTimer>

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using tarvenor::bench::median;
using tarvenor::bench::nowNs;

/// Runs the event loop for ms, without a busy wait of its own.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Context switches of all the process's threads, ended ones included (each wake-up is one),
/// and its processor time in seconds.
std::pair<long long, double> usage()
{
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return {self.ru_nvcsw + self.ru_nivcsw,
            static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9};
}

/// A game's window: another program's, as far as the launcher can tell (not one of its widgets).
class GameWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(120, 0, 0));
    }
};

void reportIdle(const char* name, int seconds)
{
    const auto [s0, c0] = usage();
    idle(seconds * 1000);
    const auto [s1, c1] = usage();
    std::printf("  %-34s %7.2f wake-ups/s  %7.3f%% of a CPU\n", name,
                static_cast<double>(s1 - s0) / seconds, 100.0 * (c1 - c0) / seconds);
}

} // namespace

int main(int argc, char* argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int idleSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const int quitRounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const std::filesystem::path dir =
        std::filesystem::absolute(std::filesystem::path(argv[0])).parent_path() / "pad-bench-dir";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "lang");
    std::ofstream(dir / "tarvenor.cfg") << "[General]\r\nlanguage=english.dat\r\n";
    // A game that plays until it is ended.
    std::ofstream(dir / "cps2mame.exe") << "#!/bin/sh\nexec sleep 600\n";
    std::filesystem::permissions(dir / "cps2mame.exe", std::filesystem::perms::owner_all);

    tarvenor::DetachedProcessStarter starter(dir);
    tarvenor::ui::MainWindow window(dir, starter);
    if (!window.load())
        return 1;
    // SDL's virtual pad has no device node to find.
    window.context().padsWithoutDevices = true;
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "pad_bench: the launcher's window did not become active\n");
        return 1;
    }
    for (int waits = 0; waits < 400 && window.padKeyEvents() == nullptr; ++waits)
        QTest::qWait(5);
    if (window.padKeyEvents() == nullptr)
        return 1;
    auto* list = window.findChild<QListWidget*>(QStringLiteral("File1"));
    idle(500);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("SDL %s; idle for %d s each:\n", window.padKeyEvents()->sdlVersion().c_str(),
                idleSeconds);
    reportIdle("no pad, launcher active", idleSeconds);

    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.name = "pad_bench";
    SDL_Joystick* pad = SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&desc));
    // A real pad's device node wakes the launcher; a virtual one has none, so it is told.
    window.padKeyEvents()->poll();
    idle(300);
    reportIdle("a pad, launcher active", idleSeconds);

    // Presses at random moments against the launcher's timer.
    std::mt19937 random(7);
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        idle(static_cast<int>(random() % 20) + 5);
        const int before = list->currentRow();
        const int button =
            before >= 90 ? SDL_CONTROLLER_BUTTON_DPAD_UP : SDL_CONTROLLER_BUTTON_DPAD_DOWN;
        const long long pressed = nowNs();
        SDL_JoystickSetVirtualButton(pad, button, 1);
        // The event loop sleeps until the launcher's timer wakes it, as it does for a player.
        QEventLoop wait;
        QObject::connect(list, &QListWidget::currentRowChanged, &wait, &QEventLoop::quit);
        QTimer::singleShot(1000, &wait, &QEventLoop::quit);
        wait.exec();
        ms.push_back(static_cast<double>(nowNs() - pressed) / 1e6);
        SDL_JoystickSetVirtualButton(pad, button, 0);
        idle(20);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("press to the list's move, %d presses: median %.2f ms, 95th %.2f ms, most %.2f ms"
                " (a 60 Hz frame: 16.67 ms; most/frame %.2f)\n",
                rounds, median(ms), ms[ms.size() * 95 / 100], ms.back(), ms.back() / (1000.0 / 60));

    // A game's window in front.
    GameWindow game;
    game.resize(640, 480);
    game.show();
    game.requestActivate();
    idle(300);
    reportIdle(QApplication::activeWindow() ? "(the game did not come to the front)"
                                            : "a pad, a game in front",
               idleSeconds);

    // A game the launcher started, in front: the pads are heard for the combination that ends it.
    auto* run = window.findChild<QPushButton*>(QStringLiteral("Command1"));
    auto startGame = [&] {
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        list->setCurrentRow(2);
        run->click();
        game.raise();
        game.requestActivate();
        return QTest::qWaitForWindowActive(&game);
    };
    if (!startGame()) {
        std::fprintf(stderr, "pad_bench: the game's window did not come to the front\n");
        return 1;
    }
    idle(300);
    reportIdle("a pad, a started game in front", idleSeconds);

    // Start and Back held: from the moment the hold is complete until the launcher is in front
    // with its list focused. The virtual pad has no node, so the launcher's own look (every
    // 50 ms while a game is in front) reads the press; a pad with a node is heard at once.
    std::vector<double> fromHold;
    std::vector<double> fromFire;
    long long fired = 0;
    QObject::connect(window.padKeyEvents(), &tarvenor::ui::PadKeyEvents::quitHeld,
                     [&] { fired = nowNs(); });
    const long long hold = 1500LL * 1000 * 1000;
    for (int i = 0; i < quitRounds; ++i) {
        if (i > 0 && !startGame())
            return 1;
        idle(static_cast<int>(random() % 50) + 100);
        fired = 0;
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1);
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_BACK, 1);
        const long long pressed = nowNs();
        QEventLoop wait;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
            if (QApplication::activeWindow() == &window && list->hasFocus())
                wait.quit();
        });
        poll.start(1);
        QTimer::singleShot(5000, &wait, &QEventLoop::quit);
        wait.exec();
        const long long front = nowNs();
        fromHold.push_back(static_cast<double>(front - pressed - hold) / 1e6);
        fromFire.push_back(static_cast<double>(front - fired) / 1e6);
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 0);
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_BACK, 0);
        // The game's end is heard before the next round.
        idle(300);
    }
    std::sort(fromHold.begin(), fromHold.end());
    std::sort(fromFire.begin(), fromFire.end());
    std::printf("Start and Back held 1.5 s, %d rounds: the hold's end to the launcher in front with"
                " its list focused, median %.1f ms, most %.1f ms (of it, the combination heard to"
                " the front: median %.2f ms)\n",
                quitRounds, median(fromHold), fromHold.back(), median(fromFire));
    window.close();
    std::filesystem::remove_all(dir);
    return 0;
}
