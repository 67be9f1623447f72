// Snapshots in the preview: what they cost the window. Offscreen, in one run, in a program folder
// made here: a stand-in emulator, a PNG snapshot of every catalogue title in snap/<set>/0000.png
// beside it, and a snap.zip of PACK_ENTRIES pictures' names (200,000 by default) that the window
// must index. Tells:
// - the first frame (window made to first paint), with the pack and without it; the first frame
//   does not wait for the pack;
// - from a selection to its snapshot in Image1, median and worst over the 101 titles, with a cold
//   index (the pack not read yet) and warm (read and kept), beside the test card that the same
//   selection shows at once, which is all the launcher showed before snapshots;
// - the longest gap between two ticks of a 10 ms timer on the window's thread while the pack is
//   indexed and the first snapshot is looked for.
// Usage: QT_QPA_PLATFORM=offscreen snapshot_bench [PACK_ENTRIES]
#include "core/catalogue/catalogue.h"
#include "gif_writer.h"
#include "platform/processes/process_starter.h"
#include "temp_dir.h"
#include "ui/main_window.h"
#include "ui/preview_pane.h"

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

using namespace tarvenor;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point begin)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

std::string pngOf(int index)
{
    QImage picture(384, 224, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(index * 3 % 360, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

void writePack(const std::filesystem::path& pack, int entries)
{
    int error = 0;
    zip_t* archive = ::zip_open(pack.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (int i = 0; i < entries; ++i) {
        const std::string name =
            "other" + std::to_string(i / 100) + "/" + std::to_string(i) + ".png";
        zip_source_t* source = ::zip_source_buffer(archive, "", 0, 0);
        ::zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    ::zip_close(archive);
}

/// Notes when a window is first painted.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            at = Clock::now();
        }
        return QObject::eventFilter(watched, event);
    }
    bool painted = false;
    Clock::time_point at;
};

/// Window made to its first paint.
double firstFrame(const std::filesystem::path& dir)
{
    DetachedProcessStarter starter(dir);
    const auto begin = Clock::now();
    ui::MainWindow window(dir, starter);
    window.context().snapshotReader = TARVENOR_SNAPSHOT_READER;
    FirstPaint paint;
    window.installEventFilter(&paint);
    if (!window.load())
        std::exit(1);
    window.show();
    while (!paint.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double ms = std::chrono::duration<double, std::milli>(paint.at - begin).count();
    // What the first frame starts (the marks, the pack's index) settles before the next round.
    QEventLoop wait;
    QTimer::singleShot(300, &wait, &QEventLoop::quit);
    wait.exec();
    return ms;
}

struct Selections {
    std::vector<double> testCard;
    std::vector<double> snapshot;
    double longestGap = 0;
};

Selections selectEveryTitle(const std::filesystem::path& dir)
{
    DetachedProcessStarter starter(dir);
    ui::MainWindow window(dir, starter);
    window.context().snapshotReader = TARVENOR_SNAPSHOT_READER;
    if (!window.load())
        std::exit(1);
    window.show();
    auto* list = window.findChild<QListWidget*>(QStringLiteral("File1"));
    auto* pane = window.findChild<ui::PreviewPane*>();
    Selections out;
    auto last = Clock::now();
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        out.longestGap = std::max(out.longestGap, msSince(last));
        last = Clock::now();
    });
    for (int row = 0; row < list->count(); ++row) {
        last = Clock::now();
        ticks.start(10);
        const auto begin = Clock::now();
        list->setCurrentRow(row);
        out.testCard.push_back(msSince(begin));
        QEventLoop loop;
        QObject::connect(pane, &ui::PreviewPane::settled, &loop, &QEventLoop::quit);
        if (pane->searching())
            loop.exec();
        out.snapshot.push_back(msSince(begin));
        ticks.stop();
    }
    return out;
}

void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %8.2f ms, worst %8.2f ms\n", what, ms[ms.size() / 2], ms.back());
}

} // namespace

int main(int argc, char* argv[])
{
    const int entries = argc > 1 ? std::max(0, std::atoi(argv[1])) : 200000;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    test::TempDir dir;
    test::TempDir state;
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    test::writeFile(dir / "cps2mame.exe", "#!/bin/sh\n");
    ::chmod((dir / "cps2mame.exe").c_str(), 0755);
    const QByteArray card = test::makeGif(200, 136, [](int x, int) { return x % 128; });
    test::writeFile(dir / "snaps" / "404.gif", card.toStdString());
    for (const GameEntry& entry : kCatalogue)
        test::writeFile(dir / "snap" / std::string(romsetOf(entry.token)) / "0000.png",
                        pngOf(entry.position));

    std::vector<double> without;
    for (int round = 0; round < 15; ++round)
        without.push_back(firstFrame(dir.path()));
    writePack(dir / "snap.zip", entries);
    struct stat st {};
    ::stat((dir / "snap.zip").c_str(), &st);
    std::printf("snap.zip: %d entries, %.1f MB\n", entries, st.st_size / 1e6);
    std::filesystem::remove(state / "snapshot-packs");
    std::vector<double> with;
    for (int round = 0; round < 15; ++round) {
        std::filesystem::remove(state / "snapshot-packs"); // the pack not indexed yet
        with.push_back(firstFrame(dir.path()));
    }
    report("first frame, no pack", without);
    report("first frame, pack not indexed yet", with);

    std::filesystem::remove(state / "snapshot-packs");
    const Selections cold = selectEveryTitle(dir.path());
    const Selections warm = selectEveryTitle(dir.path());
    report("selection to test card (all there was before)", cold.testCard);
    report("selection to snapshot, cold index", cold.snapshot);
    report("selection to snapshot, warm index", warm.snapshot);
    std::printf("longest gap between 10 ms ticks: cold %.1f ms, warm %.1f ms\n", cold.longestGap,
                warm.longestGap);
    return 0;
}
