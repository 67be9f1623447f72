// The game list as the player's library, through the real window: the views and orders, Run from
// each, a choice a view hides, an empty view, type-to-find, the menu from keys and a pad, and what
// is kept across a restart and a moved folder.
#include "core/catalogue/catalogue.h"
#include "launcher_fixture.h"

#include "gif_writer.h"
#include "ui/game_library.h"
#include "ui/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

using namespace tarvenor;
using namespace tarvenor::test;

namespace {

const char* const kResolutionNames[] = {"Option1", "Option2",  "Option3",
                                        "Option4", "Option15", "Option16"};
const char* const kToggledChecks[] = {"Check1", "Check2", "Check4", "Check5", "Check6"};

std::string joinedCommand(const Command& command)
{
    std::string line = command.program;
    for (const std::string& word : command.arguments)
        line += "|" + word;
    return line;
}

/// The rows of the fixture: playable 0, 5, 31 and 91 (their archives are in roms/); favourites
/// 5, 60 and 88; played 91 three times on 1 December, 5 once on 12 December, 60 five times on
/// 30 November.
const char* const kPlays = "[Plays]\r\nmvc.91=3 600 2026-12-01\r\nddtod.5=1 60 2026-12-12\r\n"
                           "avsp.60=5 900 2026-11-30\r\n[Favourites]\r\nddtod.5=1\r\navsp.60=1\r\n"
                           "vampa.88=1\r\n";

QByteArray gifOf(int width, int height)
{
    return makeGif(width, height, [](int x, int y) { return (x / 8 + y / 8) % 2 ? 5 : 90; });
}

/// The rows named, then every other catalogue row in the catalogue's order.
std::vector<int> firstThenTheRest(std::vector<int> rows)
{
    for (int row = 0; row < static_cast<int>(kCatalogueSize); ++row) {
        if (std::find(rows.begin(), rows.end(), row) == rows.end())
            rows.push_back(row);
    }
    return rows;
}

} // namespace

class LibraryWindow : public LauncherFixture {
protected:
    /// The history file holds line, once its saves, made off the window's thread, are done.
    bool keptSoon(const std::string& line)
    {
        return QTest::qWaitFor(
            [&] { return readFile(dir / "tarvenor-plays.cfg").find(line) != std::string::npos; },
            30000);
    }
    QListWidget* file1() { return control<QListWidget>(form.get(), "File1"); }

    void clickPlace(int place)
    {
        QListWidget* list = file1();
        ASSERT_LT(place, list->count());
        list->scrollToItem(list->item(place));
        const QRect rect = list->visualItemRect(list->item(place));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    QLabel* label1() { return control<QLabel>(form.get(), "Label1"); }
    /// The words of the heading's tip, which holds them as escaped text.
    QString heading()
    {
        QTextDocument tip;
        tip.setHtml(label1()->toolTip());
        return tip.toPlainText();
    }

    /// The fixture's program folder, the launcher on screen, and the marks in.
    void startWithLibrary()
    {
        writeFile(dir / "cps2mame.exe", "#!/bin/sh\n");
        ::chmod((dir / "cps2mame.exe").c_str(), 0755);
        for (const char* set : {"ssf2", "ddtod", "sfa", "mvc"})
            writeFile(dir / "roms" / (std::string(set) + ".zip"), "not read for this emulator");
        writeFile(dir / "tarvenor-plays.cfg", kPlays);
        writeSettings(kSettings);
        start();
        ASSERT_TRUE(loaded);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return heading() == "4 of 101 titles can be played"; }, 10000))
            << heading().toStdString();
    }

    QMenu* menu() { return form->findChild<QMenu*>(QStringLiteral("File1Menu")); }

    /// Opens the list's menu with the Menu key and picks the item with the given text.
    void pick(const QString& text)
    {
        QListWidget* list = file1();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Menu);
        QMenu* open = menu();
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(open->isVisible()) << text.toStdString();
        for (QAction* action : open->actions()) {
            if (action->text() == text) {
                open->setActiveAction(action);
                QTest::keyClick(open, Qt::Key_Return);
                ASSERT_FALSE(open->isVisible());
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << text.toStdString();
    }

    /// The catalogue rows the list shows, in its order, read back from its titles and the run
    /// values a click gives.
    std::vector<std::string> shownTitles()
    {
        std::vector<std::string> titles;
        for (int place = 0; place < file1()->count(); ++place)
            titles.push_back(file1()->item(place)->text().toStdString());
        return titles;
    }

    static std::vector<std::string> titlesOf(const std::vector<int>& rows)
    {
        std::vector<std::string> titles;
        for (int row : rows)
            titles.emplace_back(kCatalogue[static_cast<std::size_t>(row)].title);
        return titles;
    }

    static constexpr const char* kSettings = "[General]\r\nlanguage=english.dat\r\n";

    /// Every row chosen by a click and run with options that change from row to row: the list,
    /// each command line, what romname and snapname became, and the settings file after each Run.
    std::string runEveryRow()
    {
        std::string record;
        QListWidget* list = file1();
        for (int place = 0; place < list->count(); ++place)
            record += "title " + list->item(place)->text().toStdString() + "\n";
        for (int place = 0; place < list->count(); ++place) {
            clickPlace(place);
            clickIndicator(control<QAbstractButton>(form.get(), kResolutionNames[place % 6]));
            clickIndicator(control<QAbstractButton>(form.get(), kToggledChecks[place % 5]));
            click(form.get(), "Command1");
            if (recorder.commands.empty())
                return record + "no command";
            record += "place " + std::to_string(place) + "\ncommand "
                      + joinedCommand(recorder.commands.back()) + "\nromname "
                      + form->context().run.romname + "\nsnapname " + form->context().run.snapname
                      + "\nsettings\n" + settingsText() + "\n";
        }
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        for (const std::string& file : files)
            record += "file " + file + "\n";
        return record;
    }
};

// The default view: the list, the command lines and the writes of all 101 rows are those the
// window gave before the list had views. TARVENOR_RECORD_DEFAULT_VIEW=1 writes the record anew.
TEST_F(LibraryWindow, TheDefaultViewRunsEveryRowAsBefore)
{
    writeSettings("[Sound]\r\ncard=1\r\nrate=22050\r\n[General]\r\nsound=1\r\n"
                  "[Joystick]\r\njoytype=4button\r\n");
    start();
    ASSERT_TRUE(loaded);
    const std::string record = runEveryRow();
    const std::filesystem::path kept =
        std::filesystem::path(TARVENOR_SOURCE_DIR) / "tests" / "fixtures" / "default_view_runs.txt";
    if (std::getenv("TARVENOR_RECORD_DEFAULT_VIEW") != nullptr)
        writeFile(kept, record);
    EXPECT_EQ(record, readFile(kept));
    EXPECT_EQ(recorder.commands.size(), kCatalogueSize);
}

// Each view and order on the fixture: the titles in their places, the stars, the count, and Run
// from a place starting the row that stands there.
TEST_F(LibraryWindow, EachViewAndOrderListsItsRowsAndRunsTheRowChosen)
{
    startWithLibrary();
    const struct {
        const char* show;
        const char* order;
        std::vector<int> rows;
        const char* count;
    } cases[] = {
        {"Show favourites", "List as catalogued", {5, 60, 88}, "1 of 3 titles can be played"},
        {"Show favourites", "List by most played", {60, 5, 88}, "1 of 3 titles can be played"},
        {"Show playable games",
         "List by last played",
         {5, 91, 0, 31},
         "4 of 4 titles can be played"},
        {"Show playable games", "List by title", {5, 91, 31, 0}, "4 of 4 titles can be played"},
        {"Show all games", "List by most played", firstThenTheRest({60, 91, 5}),
         "4 of 101 titles can be played"},
        {"Show all games", "List by last played", firstThenTheRest({5, 91, 60}),
         "4 of 101 titles can be played"},
        {"Show all games", "List as catalogued", firstThenTheRest({}),
         "4 of 101 titles can be played"},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.show) + ", " + c.order;
        pick(QString::fromUtf8(c.show));
        pick(QString::fromUtf8(c.order));
        ASSERT_EQ(shownTitles(), titlesOf(c.rows)) << name;
        EXPECT_EQ(heading(), c.count) << name;
        EXPECT_TRUE(file1()->accessibleDescription().contains(c.count)) << name;
        for (int place = 0; place < file1()->count(); ++place) {
            const int row = c.rows[static_cast<std::size_t>(place)];
            const bool favourite = row == 5 || row == 60 || row == 88;
            QListWidgetItem* item = file1()->item(place);
            EXPECT_EQ(item->data(Qt::DecorationRole).isValid(), favourite) << name << " " << row;
            EXPECT_EQ(item->data(Qt::AccessibleDescriptionRole).toString().startsWith("Favourite"),
                      favourite)
                << name << " " << row;
        }
        // The tip shown over the first place speaks of the title that stands there.
        {
            const QListWidgetItem* first = file1()->item(0);
            const QPoint at = file1()->visualItemRect(first).center();
            QHelpEvent help(QEvent::ToolTip, at, file1()->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(file1()->viewport(), &help);
            EXPECT_TRUE(QToolTip::text().startsWith(first->text())) << name;
            EXPECT_EQ(QToolTip::text(), first->toolTip()) << name;
            QToolTip::hideText();
        }
        // The last place and the second: the row that stands there runs.
        for (const int place : {file1()->count() - 1, 1}) {
            const int row = c.rows[static_cast<std::size_t>(place)];
            clickPlace(place);
            click(form.get(), "Command1");
            ASSERT_FALSE(recorder.commands.empty());
            EXPECT_EQ(recorder.commands.back().arguments.front(),
                      std::string(romsetOf(kCatalogue[static_cast<std::size_t>(row)].token)))
                << name << " place " << place;
            EXPECT_EQ(form->context().run.chosenRow, row) << name;
            EXPECT_EQ(form->context().run.romname, tokenAt(row)) << name;
        }
    }
    EXPECT_EQ(settingsText().find("show"), std::string::npos) << "the settings keep their keys";
}

// A view that hides the chosen title chooses its neighbour as a click would, and the preview
// follows; a title the view still shows stays chosen.
TEST_F(LibraryWindow, AChoiceTheViewHidesMovesToANeighbourAndThePreviewFollows)
{
    writeSnap("ssf2a .gif", gifOf(100, 80));
    writeSnap("ddtod .gif", gifOf(384, 224));
    startWithLibrary();
    auto* image1 = control<QLabel>(form.get(), "Image1");
    clickPlace(1);
    EXPECT_EQ(image1->pixmap().size(), QSize(100, 80));
    pick("Show playable games");
    EXPECT_EQ(file1()->currentRow(), 1) << "ddtod, the next playable row below ssf2a";
    EXPECT_EQ(form->context().run.romname, "ddtod ");
    EXPECT_EQ(form->context().run.chosenRow, 5);
    EXPECT_EQ(image1->pixmap().size(), QSize(384, 224)) << "the preview follows";

    // Shown in the next view too: it stays chosen, at its new place.
    pick("List by title");
    EXPECT_EQ(file1()->currentRow(), 0);
    EXPECT_EQ(form->context().run.chosenRow, 5);

    // The last playable row hidden by favourites: the one above it in the old order.
    clickPlace(3); // Super Street Fighter II (US 930911), row 0, last by title
    pick("Show favourites");
    EXPECT_EQ(form->context().run.chosenRow, 5) << "nothing below it is a favourite";
    ASSERT_NE(file1()->currentItem(), nullptr);
    EXPECT_EQ(file1()->currentItem()->text().toStdString(), kCatalogue[5].title);
}

// A view with no titles says so where the list stands, and Run then starts no game, as with no
// game chosen.
TEST_F(LibraryWindow, AnEmptyViewSaysSoAndRunStartsNoGame)
{
    writeSnap("ssf2 .gif", gifOf(100, 80));
    startWithLibrary();
    click(form.get(), "Command1");
    ASSERT_EQ(recorder.commands.size(), 1u);
    const std::vector<std::string> noGame = recorder.commands.back().arguments;
    // Take the three favourites away.
    for (int times = 0; times < 3; ++times) {
        pick("Show favourites");
        clickPlace(0);
        pick("Favourite");
    }
    auto* empty = form->findChild<QLabel*>(QStringLiteral("File1Empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(file1()->count(), 0);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "No favourites yet: press the Menu key on a title to add one");
    EXPECT_TRUE(file1()->accessibleDescription().startsWith(empty->text()));
    EXPECT_EQ(heading(), "0 of 0 titles can be played");
    EXPECT_EQ(form->context().run.romname, "");
    EXPECT_TRUE(control<QLabel>(form.get(), "Image1")->pixmap().isNull());
    click(form.get(), "Command1");
    ASSERT_EQ(recorder.commands.size(), 2u);
    EXPECT_EQ(recorder.commands.back().arguments, noGame) << "as with no game chosen";
    EXPECT_TRUE(keptSoon("ddtod.5=0"));

    pick("Show all games");
    EXPECT_FALSE(empty->isVisible());
    EXPECT_EQ(file1()->count(), 101);
    EXPECT_EQ(file1()->currentRow(), -1) << "nothing chosen";
}

// Typing letters on the list jumps to the next title that starts with them, in every view, and
// chooses it as a click does.
TEST_F(LibraryWindow, TypingJumpsToTheNextTitleInEveryView)
{
    startWithLibrary();
    const struct {
        const char* show;
        const char* order;
        const char* typed;
        int row;
    } cases[] = {
        {"Show favourites", "List as catalogued", "v", 88},
        {"Show favourites", "List as catalogued", "a", 60},
        {"Show all games", "List by title", "ma", 98},
        {"Show all games", "List by most played", "m", 91},
        {"Show playable games", "List by last played", "s", 0},
    };
    // Letters typed by the test belong to one search however slowly a busy machine handles
    // them; an empty search starts each case afresh.
    struct LongTypingInterval {
        const int before = QApplication::keyboardInputInterval();
        LongTypingInterval() { QApplication::setKeyboardInputInterval(3600 * 1000); }
        ~LongTypingInterval() { QApplication::setKeyboardInputInterval(before); }
    } longInterval;
    for (const auto& c : cases) {
        pick(QString::fromUtf8(c.show));
        pick(QString::fromUtf8(c.order));
        file1()->keyboardSearch(QString());
        clickPlace(0);
        file1()->setFocus();
        QTest::keyClicks(file1(), QString::fromUtf8(c.typed));
        EXPECT_EQ(form->context().run.chosenRow, c.row)
            << c.show << ", " << c.order << ": " << c.typed;
        EXPECT_EQ(form->context().run.romname, tokenAt(c.row)) << c.typed;
    }
}

// The menu opens from the Menu key, Shift+F10 and a right click, with the items and separators the
// player reads, and Enter and Esc on the window still press nothing.
TEST_F(LibraryWindow, TheMenuKeyAndShiftF10OpenTheMenu)
{
    startWithLibrary();
    const QStringList items{"Favourite",           "",
                            "Show all games",      "Show favourites",
                            "Show playable games", "",
                            "List as catalogued",  "List by title",
                            "List by last played", "List by most played"};
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Menu", Qt::Key_Menu, Qt::NoModifier},
                {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto& k : keys) {
        file1()->setFocus();
        QTest::keyClick(file1(), k.key, k.modifiers);
        QMenu* open = menu();
        ASSERT_TRUE(open != nullptr && open->isVisible()) << k.name;
        QStringList texts;
        for (QAction* action : open->actions())
            texts << (action->isSeparator() ? QString() : action->text());
        EXPECT_EQ(texts, items) << k.name;
        EXPECT_FALSE(open->actions()[0]->isEnabled()) << "no title chosen: nothing to mark";
        EXPECT_TRUE(open->actions()[2]->isChecked());
        EXPECT_TRUE(open->actions()[6]->isChecked());
        QTest::keyClick(open, Qt::Key_Escape);
        EXPECT_FALSE(open->isVisible()) << k.name;
    }
    // A right click on the list, as the platform gives it.
    const QPoint at = file1()->visualItemRect(file1()->item(3)).center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at,
                                 file1()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(file1()->viewport(), &rightClick);
    ASSERT_TRUE(menu()->isVisible()) << "right click";
    QTest::keyClick(menu(), Qt::Key_Escape);
    EXPECT_EQ(file1()->currentRow(), -1) << "a right click chooses no row";

    file1()->setFocus();
    QTest::keyClick(file1(), Qt::Key_Return);
    QTest::keyClick(file1(), Qt::Key_Escape);
    EXPECT_TRUE(recorder.commands.empty());
    EXPECT_EQ(file1()->count(), 101);
}

// A right click marks the title under the pointer, not the one chosen before: with row 0 chosen,
// "Favourite" from a right click on row 5 (a favourite) is checked and takes row 5's mark away.
TEST_F(LibraryWindow, ARightClickMarksTheTitleUnderThePointer)
{
    startWithLibrary();
    clickPlace(0);
    const QPoint at = file1()->visualItemRect(file1()->item(5)).center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at,
                                 file1()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(file1()->viewport(), &rightClick);
    ASSERT_TRUE(menu()->isVisible());
    QAction* favourite = menu()->actions()[0];
    EXPECT_TRUE(favourite->isEnabled());
    EXPECT_TRUE(favourite->isChecked()) << "row 5 is a favourite";
    menu()->setActiveAction(favourite);
    QTest::keyClick(menu(), Qt::Key_Return);
    EXPECT_TRUE(keptSoon("ddtod.5=0"));
    const std::string kept = readFile(dir / "tarvenor-plays.cfg");
    EXPECT_EQ(kept.find("ssf2.0="), std::string::npos) << kept;
    EXPECT_FALSE(file1()->item(5)->data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(file1()->item(0)->data(Qt::DecorationRole).isValid());
    EXPECT_EQ(form->context().run.chosenRow, 0) << "the choice stays";

    // The Menu key still marks the chosen title, also where the platform gives it as a menu
    // request from the keyboard at some other point of the list.
    pick("Favourite");
    EXPECT_TRUE(keptSoon("ssf2.0=1"));
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, file1()->mapToGlobal(at));
    QApplication::sendEvent(file1(), &menuKey);
    ASSERT_TRUE(menu()->isVisible());
    EXPECT_TRUE(menu()->actions()[0]->isChecked()) << "row 0, now a favourite";
    menu()->setActiveAction(menu()->actions()[0]);
    QTest::keyClick(menu(), Qt::Key_Return);
    EXPECT_TRUE(keptSoon("ssf2.0=0"));
    EXPECT_TRUE(keptSoon("ddtod.5=0"));
}

// Favourites and the view are kept beside the play history: a restart, and a folder moved
// elsewhere, show the same list; the settings file is as it was written.
TEST_F(LibraryWindow, TheViewAndTheFavouritesHoldAcrossARestartAndAMovedFolder)
{
    startWithLibrary();
    clickPlace(91);
    pick("Favourite");
    pick("Show favourites");
    pick("List by title");
    const std::vector<std::string> titles = shownTitles();
    ASSERT_EQ(titles, titlesOf({60, 5, 91, 88}));
    form.reset();

    start();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(shownTitles(), titles) << "a restart";
    EXPECT_EQ(file1()->currentRow(), -1) << "a run starts with no game chosen";
    form.reset();

    const std::filesystem::path moved = dir.path().string() + "-moved";
    std::filesystem::rename(dir.path(), moved);
    {
        ui::MainWindow there(moved, recorder);
        there.context().romScanner = TARVENOR_ROM_SCANNER;
        const bool started = there.load();
        EXPECT_TRUE(QTest::qWaitFor([&] { return there.historyRead(); }, 30000));
        std::vector<std::string> movedTitles;
        auto* list = there.findChild<QListWidget*>(QStringLiteral("File1"));
        for (int place = 0; started && place < list->count(); ++place)
            movedTitles.push_back(list->item(place)->text().toStdString());
        EXPECT_EQ(movedTitles, titles) << "the folder moved";
        EXPECT_TRUE(list->item(2)->data(Qt::DecorationRole).isValid()) << "a star on row 91";
    }
    std::filesystem::rename(moved, dir.path());
    EXPECT_EQ(settingsText(), kSettings) << "tarvenor.cfg stays as it was";
}

// What the player marks or picks before the history's first read has come stands, on screen and
// in the file, over what that read brings.
TEST_F(LibraryWindow, WhatThePlayerChangedBeforeTheHistoryCameStands)
{
    writeFile(dir / "tarvenor-plays.cfg",
              "[Favourites]\r\nddtod.5=1\r\nssf2.0=0\r\n[List]\r\nshow=favourites\r\n");
    std::vector<std::string> seen;
    {
        ui::MainWindow there(dir.path(), recorder);
        there.context().romScanner = TARVENOR_ROM_SCANNER;
        ASSERT_TRUE(there.load());
        auto* list = there.findChild<QListWidget*>(QStringLiteral("File1"));
        auto* library = list->findChild<ui::GameLibrary*>();
        ASSERT_NE(library, nullptr);
        // The read's answer is told through the event loop, which has not run yet.
        ASSERT_FALSE(there.historyRead());
        library->setFavourite(0, true);
        library->setFavourite(5, false);
        library->setChoice({LibraryShow::All, LibraryOrder::Title});
        ASSERT_TRUE(QTest::qWaitFor([&] { return there.historyRead(); }, 30000));
        EXPECT_TRUE(library->isFavourite(0));
        EXPECT_FALSE(library->isFavourite(5));
        EXPECT_EQ(list->count(), kCatalogueSize) << "all games, as the player picked";
        for (int place = 0; place < list->count(); ++place)
            seen.push_back(list->item(place)->text().toStdString());
    }
    start();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(shownTitles(), seen) << "the next start shows the view the player saw";
    const std::string kept = readFile(dir / "tarvenor-plays.cfg");
    EXPECT_NE(kept.find("ssf2.0=1"), std::string::npos) << kept;
    EXPECT_NE(kept.find("ddtod.5=0"), std::string::npos) << kept;
}

// The heading's tip tells the count on one line, as the tip shows it: a wrapped count reads as
// broken words in the narrow tip box.
TEST_F(LibraryWindow, TheHeadingsTipTellsTheCountOnOneLine)
{
    startWithLibrary();
    QLabel* heading = label1();
    QHelpEvent help(QEvent::ToolTip, heading->rect().center(),
                    heading->mapToGlobal(heading->rect().center()));
    QApplication::sendEvent(heading, &help);
    QLabel* tip = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == QStringLiteral("qtooltip_label") && widget->isVisible())
                    tip = qobject_cast<QLabel*>(widget);
            }
            return tip != nullptr;
        },
        10000));
    EXPECT_LT(tip->height(), 2 * tip->fontMetrics().height())
        << tip->text().toStdString() << " " << tip->width() << "x" << tip->height();
    QToolTip::hideText();
}

// A title that stops being playable while the playable view shows it chosen: its set taken away,
// the choice moves on to the next playable title, as a click would choose it.
TEST_F(LibraryWindow, ATitleThatStopsBeingPlayableHandsTheChoiceOn)
{
    startWithLibrary();
    pick("Show playable games");
    clickPlace(2);
    ASSERT_EQ(form->context().run.chosenRow, 31);
    std::filesystem::remove(dir / "roms" / "sfa.zip");
    ASSERT_TRUE(QTest::qWaitFor([&] { return file1()->count() == 3; }, 10000))
        << "the marks follow the folder";
    EXPECT_EQ(shownTitles(), titlesOf({0, 5, 91}));
    EXPECT_EQ(file1()->currentRow(), 2);
    EXPECT_EQ(form->context().run.chosenRow, 91);
    EXPECT_EQ(form->context().run.romname, "mvc ");
    EXPECT_EQ(heading(), "3 of 3 titles can be played");
}
