// Start until the first frame is painted: the launcher against the floor text window, started
// in turn, on the same X display. A round times each program from posix_spawn until a pixel in
// its window shows the colour that the finished first frame has there. Also reports peak memory.
// Usage: startup_bench LAUNCHER_DIR FLOOR [ROUNDS]   (run it under Xvfb: scripts/bench_startup.sh)
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Program {
    const char* name;
    std::string path;
    QPoint probe;     ///< screen point inside the first frame
    QRgb painted = 0; ///< its colour once the first frame is painted
    std::vector<double> ms;
    std::vector<double> peakMb;
};

QRgb pixelAt(QScreen* screen, QPoint p)
{
    return screen->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixel(0, 0);
}

pid_t launch(const std::string& path)
{
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
    return pid;
}

double peakMemoryMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word) {
        if (word == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
    }
    return 0;
}

void stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

/// Starts the program, waits until the probe shows the painted colour; the time in ms.
double timeFirstFrame(QScreen* screen, Program& program, QRgb background)
{
    // The screen must show the bare background first, or an old window would count.
    while (pixelAt(screen, program.probe) != background)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto started = Clock::now();
    const pid_t pid = launch(program.path);
    while (pixelAt(screen, program.probe) != program.painted) {
        if (Clock::now() - started > std::chrono::seconds(20))
            break;
        // A short rest leaves the X server and the program the processor to themselves.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    // Let start-up finish, so that peak memory covers all of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    program.peakMb.push_back(peakMemoryMb(pid));
    stop(pid);
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LAUNCHER_DIR FLOOR [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 3 ? std::max(9, std::atoi(argv[3])) : 9;
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint centre = screen->geometry().center();
    // Probe points in each window: the floor's plain background, and a spot of the launcher's
    // background picture that no control covers.
    Program launcher{
        "launcher", std::string(argv[1]) + "/tarvenor", centre + QPoint(-370, -215), 0, {}, {}};
    Program floor{"floor", argv[2], centre + QPoint(-370, -215), 0, {}, {}};
    const QRgb background = pixelAt(screen, centre);

    // Learn each window's painted colour at its probe from one untimed start.
    for (Program* program : {&launcher, &floor}) {
        const pid_t pid = launch(program->path);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        program->painted = pixelAt(screen, program->probe);
        stop(pid);
        if (program->painted == background) {
            std::fprintf(stderr, "%s: the probe shows no window\n", program->name);
            return 1;
        }
    }
    std::vector<double> ratios;
    for (int i = 0; i < rounds; ++i) {
        // Alternate which goes first, so that neither always follows the other.
        Program* order[2] = {&floor, &launcher};
        if (i % 2)
            std::swap(order[0], order[1]);
        for (Program* program : order)
            program->ms.push_back(timeFirstFrame(screen, *program, background));
        ratios.push_back(launcher.ms.back() / floor.ms.back());
    }
    std::printf("start to first frame, median of %d interleaved rounds:\n", rounds);
    std::printf("  floor (text window)  %7.1f ms   peak memory %6.1f MB\n", median(floor.ms),
                median(floor.peakMb));
    std::printf("  launcher             %7.1f ms   peak memory %6.1f MB\n", median(launcher.ms),
                median(launcher.peakMb));
    std::printf("  ratio launcher/floor %7.2fx (median of per-round ratios %.2fx)\n",
                median(launcher.ms) / median(floor.ms), median(ratios));
    std::printf("  memory above floor   %+7.1f MB\n",
                median(launcher.peakMb) - median(floor.peakMb));
    return 0;
}
