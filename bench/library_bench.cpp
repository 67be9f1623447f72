// Changing the game list's view or order, from the menu's item to the list painted, against a
// floor in the same run: one move down the list (a selection and its preview), painted. Each
// change of the seven view and order items is timed ROUNDS times; the median and the worst are
// told. Offscreen, in a scratch program folder with 21 favourites and 40 titles played.
// Usage: QT_QPA_PLATFORM=offscreen library_bench [ROUNDS]
#include "bench_timing.h"
#include "core/catalogue/catalogue.h"
#include "core/runs/play_history.h"
#include "platform/processes/process_starter.h"
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using tarvenor::bench::median;
using tarvenor::bench::nowNs;

double worst(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

std::string keyOf(int row)
{
    return std::string(
               tarvenor::romsetOf(tarvenor::kCatalogue[static_cast<std::size_t>(row)].token))
           + "." + std::to_string(row);
}

void writeFolder(const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir / "roms");
    std::ofstream(dir / "tarvenor.cfg") << "[General]\r\nlanguage=english.dat\r\n";
    std::filesystem::copy(std::filesystem::path(TARVENOR_LANG_DIR), dir / "lang");
    std::ofstream plays(dir / "tarvenor-plays.cfg");
    plays << "[Plays]\r\n";
    for (int row = 0; row < 80; row += 2)
        plays << keyOf(row) << "=" << row % 7 + 1 << " 60 2026-12-" << 10 + row % 17 << "\r\n";
    plays << "[Favourites]\r\n";
    for (int row = 0; row < 101; row += 5)
        plays << keyOf(row) << "=1\r\n";
}

} // namespace

int main(int argc, char* argv[])
{
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 50;
    QApplication app(argc, argv);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "library_bench";
    std::filesystem::remove_all(dir);
    writeFolder(dir);
    tarvenor::DetachedProcessStarter starter(dir);
    tarvenor::ui::MainWindow window(dir, starter);
    if (!window.load())
        return 1;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    auto* list = window.findChild<QListWidget*>(QStringLiteral("File1"));
    auto* menu = window.findChild<QMenu*>(QStringLiteral("File1Menu"));
    std::vector<QAction*> items;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->isCheckable() && action->actionGroup() != nullptr)
            items.push_back(action);
    }
    std::vector<double> changes;
    std::vector<double> floor;
    list->setFocus();
    for (int round = 0; round < rounds; ++round) {
        for (QAction* item : items) {
            const long long begin = nowNs();
            item->trigger();
            list->repaint();
            changes.push_back(static_cast<double>(nowNs() - begin) / 1e6);

            const long long floorBegin = nowNs();
            QTest::keyClick(list,
                            list->currentRow() + 1 < list->count() ? Qt::Key_Down : Qt::Key_Home);
            list->repaint();
            floor.push_back(static_cast<double>(nowNs() - floorBegin) / 1e6);
        }
    }
    // The crash-safe save that keeps a change, alone: most of a change's time on a disk that
    // flushes slowly.
    std::vector<double> saves;
    const tarvenor::PlayHistory history(dir);
    for (int round = 0; round < rounds; ++round) {
        const tarvenor::LibraryChoice a{tarvenor::LibraryShow::All, tarvenor::LibraryOrder::Title};
        const tarvenor::LibraryChoice b{tarvenor::LibraryShow::All,
                                        tarvenor::LibraryOrder::Catalogue};
        const long long begin = nowNs();
        history.setChoice(round % 2 ? a : b, round % 2 ? b : a);
        saves.push_back(static_cast<double>(nowNs() - begin) / 1e6);
    }
    std::printf("view or order change: median %.3f ms, worst %.3f ms (%zu changes)\n",
                median(changes), worst(changes), changes.size());
    std::printf("floor, one move down the list: median %.3f ms, worst %.3f ms\n", median(floor),
                worst(floor));
    std::printf("the save that keeps a change, alone: median %.3f ms, worst %.3f ms\n",
                median(saves), worst(saves));
    std::printf("ratio of the medians: %.2f\n", median(changes) / median(floor));
    std::filesystem::remove_all(dir);
    return 0;
}
