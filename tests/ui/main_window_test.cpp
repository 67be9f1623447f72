#include "core/catalogue/catalogue.h"
#include "core/roms/rom_sets.h"
#include "fifo_deadline.h"
#include "gif_writer.h"
#include "launcher_fixture.h"
#include "platform/processes/process_starter.h"
#include "rom_archive_writer.h"
#include "rom_fixture.h"
#include "ui/language_chooser.h"
#include "ui/look.h"
#include "ui/messages.h"
#include "ui/rom_mark_scan.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvenor;
using namespace tarvenor::test;

namespace {

/// The file names of a ROM set as MAME 0.251 lists them.
/// A program folder whose cps2mame.exe links to the MAME adapter (a stand-in), with ssf2 kept as
/// ssf2Place in roms/ and the QSound set beside it, both CRC-forged.
void layOutMameAdapterWith(const std::filesystem::path& dir, const std::string& ssf2Place)
{
    writeFile(dir / "cps2mame-mame", "#!/bin/sh\n");
    ::chmod((dir / "cps2mame-mame").c_str(), 0755);
    std::filesystem::create_symlink("cps2mame-mame", dir / "cps2mame.exe");
    writeRomSet(dir / "roms" / ssf2Place, "ssf2", RomFill::Forged);
    writeRomSet(dir / "roms" / "qsound_hle.zip", "qsound_hle", RomFill::Forged);
}

std::vector<std::string> romFilesOf(std::string_view set)
{
    std::vector<std::string> names;
    for (const RomFile& file : findRomSet(set)->files)
        names.emplace_back(file.name);
    return names;
}

} // namespace

namespace {

QByteArray gifOf(int width, int height)
{
    return makeGif(width, height, [](int x, int y) { return (x / 8 + y / 8) % 2 ? 5 : 90; });
}

const char* const kResolutionNames[] = {"Option1", "Option2",  "Option3",
                                        "Option4", "Option15", "Option16"};
const char* const kCheckNames[] = {"Check1", "Check2", "Check3", "Check4", "Check5", "Check6"};

} // namespace

class MainWindow : public LauncherFixture {
protected:
    QListWidget* file1() { return control<QListWidget>(form.get(), "File1"); }
    QLabel* image1() { return control<QLabel>(form.get(), "Image1"); }

    /// Chooses file in the language chooser and confirms it with OK, as a player does.
    void chooseLanguage(const char* file)
    {
        click(form.get(), "Command5");
        ui::LanguageChooser* chooser = form->languageChooser();
        auto* list = control<QListWidget>(chooser, "langlist");
        const QList<QListWidgetItem*> items = list->findItems(file, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << file;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items[0]).center());
        click(chooser, "Command1");
    }
    void clickRow(int row)
    {
        QListWidget* list = file1();
        list->scrollToItem(list->item(row));
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    /// Runs ssf2 (row 0), which plays until the test lets it end, then row 1, whose stand-in
    /// runs otherGame (shell lines) after it touches "other-ran"; games start through starter. No
    /// message may come while ssf2 runs, however late the other game's end is heard; once ssf2
    /// ends, the player is told.
    void runBesideSsf2(const std::string& otherGame, DetachedProcessStarter& starter)
    {
        const std::string here = dir.path().string();
        writeFile(dir / "cps2mame.exe",
                  "#!/bin/sh\nif [ \"$1\" = ssf2 ]; then\n  n=0\n  while [ ! -e '" + here
                      + "/end-ssf2' ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n"
                        "  exit 0\nfi\ntouch '"
                      + here + "/other-ran'\n" + otherGame);
        ::chmod((dir / "cps2mame.exe").c_str(), 0755);
        start(&starter);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        clickRow(0);
        click(form.get(), "Command1");
        clickRow(1);
        click(form.get(), "Command1");
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return std::filesystem::exists(dir / "other-ran"); }, 10000));
        EXPECT_FALSE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 1500))
            << messages.join("|").toStdString();
        writeFile(dir / "end-ssf2", "");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 10000))
            << "told once the player is back";
    }

    QSize shownSize() { return image1()->pixmap().size(); }
};

TEST_F(MainWindow, StartsWithTheCatalogueStoredStatesAndLanguageCaptions)
{
    writeLanguage("test.dat", languageFile("T-"));
    writeSettings("[General]\r\nlanguage=test.dat\r\nddraw=1\r\nsound=1\r\nscanlines=0\r\n"
                  "[Resolution]\r\nres=640x400\r\n[Video]\r\nhws=1\r\nwindowed=x\r\n"
                  "[Joystick]\r\nenabled=1\r\n");
    start();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(file1()->count(), 101);
    EXPECT_EQ(file1()->item(0)->text(), "Super Street Fighter II (US 930911)");
    EXPECT_EQ(file1()->item(100)->text(), "Vampire Savior : The Lord of Vampire (Euro 970519)");
    EXPECT_TRUE(file1()->selectedItems().isEmpty());
    EXPECT_EQ(form->context().run.romname, "");
    EXPECT_TRUE(image1()->pixmap().isNull());

    const std::array<bool, 6> resolution{false, false, false, true, false, false};
    const std::array<bool, 6> checks{true, false, true, true, false, true};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(control<QRadioButton>(form.get(), kResolutionNames[i])->isChecked(),
                  resolution[i])
            << kResolutionNames[i];
        EXPECT_EQ(control<QCheckBox>(form.get(), kCheckNames[i])->isChecked(), checks[i])
            << kCheckNames[i];
    }
    for (const CaptionEntry& entry : kCaptionTable) {
        QWidget* window = entry.window == CaptionWindow::MainWindow
                              ? static_cast<QWidget*>(form.get())
                              : form->languageChooser();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(ui::caption(control<QWidget>(window, std::string(entry.control).c_str())),
                  QString::fromStdString("T-" + std::string(entry.key)))
            << entry.control;
    }
    EXPECT_FALSE(form->languageChooser()->isVisible()) << "the chooser is loaded hidden";

    writeSettings("[Resolution]\r\nres=optimal\r\n");
    start();
    EXPECT_TRUE(control<QRadioButton>(form.get(), "Option1")->isChecked()) << "optimal restored";
}

// No settings name no language: the captions are English, never blank.
TEST_F(MainWindow, WithoutSettingsNothingIsSelectedAndCaptionsAreEnglish)
{
    start();
    ASSERT_TRUE(loaded);
    for (const char* name : kResolutionNames)
        EXPECT_FALSE(control<QRadioButton>(form.get(), name)->isChecked()) << name;
    for (const char* name : kCheckNames)
        EXPECT_FALSE(control<QCheckBox>(form.get(), name)->isChecked()) << name;
    EXPECT_EQ(control<QPushButton>(form.get(), "Command1")->text(), "Run This Game");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainWindow, DesignStatesAndGeometry)
{
    start();
    EXPECT_EQ(form->size(), QSize(765, 442));
    EXPECT_EQ(form->windowTitle(), "Tarvenor Cps2Mame Launcher 0.1.8");
    for (const char* name : {"Check3", "Command2", "Command3"})
        EXPECT_FALSE(control<QWidget>(form.get(), name)->isEnabled()) << name;
    EXPECT_EQ(control<QWidget>(form.get(), "File1")->geometry(), QRect(8, 72, 217, 277));
    EXPECT_EQ(control<QWidget>(form.get(), "Option15")->parentWidget()->objectName(), "Frame1");
    EXPECT_EQ(control<QRadioButton>(form.get(), "Option2")->text(), "320x200 ");
}

TEST_F(MainWindow, TheBackgroundPictureIsPaintedWholeForAnyRegion)
{
    start();
    // A colour the design never uses shows any pixel the paint left out.
    const QColor unpainted(255, 0, 255);
    QImage whole(form->size(), QImage::Format_RGB32);
    whole.fill(unpainted);
    form->render(&whole);
    // No control covers the left margin: there the window shows its picture, row by row.
    const QImage background = ui::designImage(QStringLiteral("background"));
    for (int y = 0; y < form->height(); ++y) {
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(whole.pixel(x, y), background.pixel(x, y)) << x << "," << y;
    }

    // A ragged region, as when a control on top of the picture changes, is painted alike.
    const QRegion ragged =
        QRegion(0, 3, 300, 130) + QRegion(250, 100, 200, 300) + QRegion(0, 420, form->width(), 22);
    QImage part(form->size(), QImage::Format_RGB32);
    part.fill(unpainted);
    form->render(&part, ragged.boundingRect().topLeft(), ragged);
    for (const QRect& rect : ragged) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x)
                ASSERT_EQ(part.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
        }
    }
}

TEST_F(MainWindow, AFailedReadEndsTheProgramBeforeTheWindowShows)
{
    struct Case {
        const char* name;
        std::filesystem::path fifo;
        const char* message;
    };
    for (const Case& c : {Case{"settings", "tarvenor.cfg", "Error in INI File"},
                          Case{"language", "lang/pipe.dat", "Error in Language File"}}) {
        SCOPED_TRACE(c.name);
        TempDir other;
        std::filesystem::create_directories(other / "lang");
        if (std::string(c.name) == "language")
            writeFile(other / "tarvenor.cfg", "[General]\nlanguage=pipe.dat\n");
        ASSERT_EQ(::mkfifo((other.path() / c.fifo).c_str(), 0644), 0);
        messages.clear();
        programEnds = 0;
        ui::MainWindow window(other.path(), recorder);
        FifoDeadline deadline(other.path() / c.fifo, std::chrono::seconds(2));
        EXPECT_FALSE(window.load());
        EXPECT_FALSE(deadline.passed()) << "the read blocked on the FIFO";
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(programEnds, 1);
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(MainWindow, MouseAndKeyboardSelectionShowThePreview)
{
    writeSnap("ssf2 .gif", gifOf(384, 224));
    writeSnap("ssf2a .gif", gifOf(100, 50));
    writeSnap("404.gif", gifOf(200, 136));
    start();
    clickRow(0);
    EXPECT_EQ(form->context().run.romname, "ssf2 ");
    EXPECT_EQ(form->context().run.snapname, "ssf2 ");
    EXPECT_EQ(shownSize(), QSize(384, 224));
    EXPECT_EQ(image1()->size(), QSize(384, 224)) << "the picture keeps its own size";
    EXPECT_EQ(image1()->pos(), QPoint(240, 80));

    QTest::keyClick(file1(), Qt::Key_Down);
    EXPECT_EQ(form->context().run.romname, "ssf2a ");
    EXPECT_EQ(shownSize(), QSize(100, 50));

    clickRow(19);
    EXPECT_EQ(form->context().run.romname, "vampa ");
    EXPECT_EQ(shownSize(), QSize(200, 136)) << "no preview: the fallback";
    EXPECT_EQ(form->context().run.snappath, (dir / "snaps" / "404.gif").string());
    EXPECT_FALSE(std::filesystem::exists(dir / "snaps" / "vampa .gif")) << "nothing left behind";

    // Everything but the backdrop stays above a large preview.
    const QList<QObject*> children = form->children();
    EXPECT_LT(children.indexOf(image1()), children.indexOf(file1()));
}

TEST_F(MainWindow, BrokenPreviewsFallBackAndNothingCrashes)
{
    struct Case {
        const char* name;
        QByteArray preview; // written as "mvc .gif"; null: no file
        bool fallbackPresent;
        QSize shown; // 0 x 0: Image1 shows nothing
        bool previewRemains;
    };
    const QByteArray good = gifOf(384, 224);
    const std::vector<Case> cases{
        {"empty file is deleted", QByteArray(""), true, QSize(200, 136), false},
        {"truncated GIF", good.left(40), true, QSize(200, 136), true},
        {"not a GIF", QByteArray("hello, world"), true, QSize(200, 136), true},
        {"huge declared size is refused", makeGifClaiming(30000, 30000), true, QSize(200, 136),
         true},
        {"zero-sized GIF", makeGifClaiming(0, 0), true, QSize(200, 136), true},
        {"no fallback picture", QByteArray(), false, QSize(0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "snaps");
        std::filesystem::create_directories(dir / "snaps");
        if (!c.preview.isNull())
            writeSnap("mvc .gif", c.preview);
        if (c.fallbackPresent)
            writeSnap("404.gif", gifOf(200, 136));
        start();
        clickRow(91);
        EXPECT_EQ(form->context().run.romname, "mvc ");
        EXPECT_EQ(shownSize(), c.shown);
        EXPECT_EQ(std::filesystem::exists(dir / "snaps" / "mvc .gif"), c.previewRemains);
    }
    // A FIFO or a device in a picture's place must not hold the window in open().
    std::filesystem::remove_all(dir / "snaps");
    std::filesystem::create_directories(dir / "snaps");
    ASSERT_EQ(::mkfifo((dir / "snaps" / "404.gif").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir / "snaps" / "mvc .gif").c_str(), 0644), 0);
    start();
    clickRow(91);
    EXPECT_EQ(shownSize(), QSize(0, 0)) << "FIFOs as the preview and the fallback";
    std::filesystem::remove_all(dir / "snaps");
    start();
    clickRow(0);
    EXPECT_TRUE(image1()->pixmap().isNull()) << "missing snaps directory";
}

TEST_F(MainWindow, RunThisGameStartsTheEmulatorWithTheChosenOptions)
{
    TempDir records;
    writeFile(dir / "cps2mame.exe", "#!/bin/sh\nprintf '%s\\0' \"$@\" > '"
                                        + (records / "args").string() + ".tmp'\n/bin/mv '"
                                        + (records / "args").string() + ".tmp' '"
                                        + (records / "args").string() + "'\n");
    ::chmod((dir / "cps2mame.exe").c_str(), 0755);
    writeSettings("[Sound]\r\ncard=1\r\nrate=22050\r\n[General]\r\nsound=1\r\n"
                  "[Joystick]\r\njoytype=$(touch /tmp/tarvenor-pwned)\r\n");
    DetachedProcessStarter real(dir.path());
    start(&real);
    clickRow(0);
    for (const char* name : {"Option4", "Check4", "Check6"})
        clickIndicator(control<QAbstractButton>(form.get(), name));
    click(form.get(), "Command1");

    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(records / "args"); }, 30000))
        << "the emulator never started";
    const std::string args = readFile(records / "args");
    const std::vector<std::string> expected{
        "ssf2",  "-resolution", "640x400", "-noscanlines",         "-soundcard", "1",    "-sr",
        "22050", "-joystick",   "$(touch", "/tmp/tarvenor-pwned)", "-nowindow",  "-hws", "-max"};
    std::string joined;
    for (const std::string& word : expected)
        joined += word + '\0';
    EXPECT_EQ(args, joined);
    EXPECT_FALSE(std::filesystem::exists("/tmp/tarvenor-pwned"));
    EXPECT_EQ(settingsText(), "[Sound]\r\ncard=1\r\nrate=22050\r\n"
                              "[General]\r\nsound=1\r\nddraw=0\r\nscanlines=0\r\n"
                              "[Joystick]\r\njoytype=$(touch /tmp/tarvenor-pwned)\r\nenabled=1\r\n"
                              "[Resolution]\r\nres=640x400\r\n"
                              "[Video]\r\nwindowed=0\r\nhws=1\r\n");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainWindow, AFailedStartIsToldAndTheLauncherGoesOn)
{
    recorder.failure = "Could not start \"cps2mame.exe\" (looked in /x): not found";
    start();
    click(form.get(), "Command1");
    click(form.get(), "Command1");
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains("cps2mame.exe"));
    EXPECT_EQ(recorder.commands.size(), 2u);
    EXPECT_EQ(recorder.commands[0].arguments,
              (std::vector<std::string>{"-noscanlines", "-nowindow", "-nohws", "-max"}));
    EXPECT_NE(settingsText().find("hws=0"), std::string::npos) << "settings stay written";
}

TEST_F(MainWindow, ARunWithUnchangedOptionsLeavesTheSettingsFileUntouched)
{
    start();
    click(form.get(), "Command1");
    struct stat first {};
    ASSERT_EQ(::stat((dir / "tarvenor.cfg").c_str(), &first), 0);
    click(form.get(), "Command1");
    struct stat second {};
    ASSERT_EQ(::stat((dir / "tarvenor.cfg").c_str(), &second), 0);
    EXPECT_EQ(second.st_ino, first.st_ino);
    EXPECT_EQ(second.st_mtim.tv_sec, first.st_mtim.tv_sec);
    EXPECT_EQ(second.st_mtim.tv_nsec, first.st_mtim.tv_nsec);

    // A changed option is still saved, by a new file renamed into place.
    clickIndicator(control<QAbstractButton>(form.get(), "Check1"));
    click(form.get(), "Command1");
    struct stat third {};
    ASSERT_EQ(::stat((dir / "tarvenor.cfg").c_str(), &third), 0);
    EXPECT_NE(third.st_ino, first.st_ino);
    EXPECT_NE(settingsText().find("ddraw=1"), std::string::npos);
    EXPECT_EQ(recorder.commands.size(), 3u);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tarvenor.cfg."))
            << "no temporary file is left";
}

TEST_F(MainWindow, ASettingsFileThatCannotBeSavedIsToldOnceAndTheGameStillRuns)
{
    writeSettings("[General]\r\nddraw=1\r\n");
    ::chmod((dir / "tarvenor.cfg").c_str(), 0444);
    start();
    click(form.get(), "Command1");
    clickIndicator(control<QAbstractButton>(form.get(), "Check2"));
    click(form.get(), "Command1");
    ASSERT_EQ(messages.size(), 1) << "one notice a run, at the first failed save";
    EXPECT_TRUE(messages[0].contains(QString::fromStdString((dir / "tarvenor.cfg").string())));
    EXPECT_FALSE(messages[0].contains("Permission denied"))
        << "a reason the launcher knows is told in the player's language, not the system's";
    EXPECT_TRUE(messages[0].contains("program folder"));
    EXPECT_EQ(recorder.commands.size(), 2u) << "the launch goes on";
    EXPECT_EQ(settingsText(), "[General]\r\nddraw=1\r\n");
}

// A real start of stand-in emulators: how each ends is heard without waiting, a failure is told
// in a message that does not block, and the window comes back with the game still chosen.
TEST_F(MainWindow, EveryRunEndsInARunningGameOrAReasonOnScreen)
{
    struct Case {
        const char* name;
        std::string script;
        int row;                       ///< -1: no game chosen
        std::vector<const char*> says; ///< empty: no message
    };
    const Case cases[] = {
        {"exit 0", "echo fine\nexit 0\n", 0, {}},
        {"exit 3 with a line on standard error",
         "echo 'ssf2.03c NOT FOUND (tried in ssf2)' >&2\nexit 3\n",
         0,
         {"Super Street Fighter II (US 930911) ended at once with an error.", "exit status 3",
          "ssf2.03c NOT FOUND (tried in ssf2)", "emulator.log"}},
        {"killed by a signal", "kill -9 $$\n", 0, {"signal 9"}},
        {"no game chosen",
         "echo 'cps2mame-mame: No game chosen: pick a title in the list, then Run This Game' >&2\n"
         "exit 2\n",
         -1,
         {"started without a game",
          "No game chosen: pick a title in the list, then Run This Game"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "cps2mame.exe", "#!/bin/sh\n" + c.script);
        ::chmod((dir / "cps2mame.exe").c_str(), 0755);
        DetachedProcessStarter starter(dir.path());
        messages.clear();
        start(&starter);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        if (c.row >= 0)
            clickRow(c.row);
        auto* run = control<QPushButton>(form.get(), "Command1");
        run->setFocus();
        click(form.get(), "Command1");
        EXPECT_TRUE(messages.isEmpty()) << "Run returns at once, before the end";
        EXPECT_TRUE(QTest::qWaitFor([&] { return file1()->hasFocus(); }, 5000))
            << "the window comes back to the list when the emulator ends";
        EXPECT_EQ(file1()->currentRow(), c.row);
        if (c.says.empty()) {
            EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
            continue;
        }
        ASSERT_EQ(messages.size(), 1);
        for (const char* part : c.says)
            EXPECT_TRUE(messages[0].contains(QString::fromUtf8(part))) << part << "\n"
                                                                       << messages[0].toStdString();
    }
}

// A game that fails while another one the launcher started still runs, perhaps full screen,
// is told once the player is back from that one, never over it.
TEST_F(MainWindow, AFailureWhileAnotherGameRunsWaitsForThePlayer)
{
    // Any other game than ssf2 fails at once.
    DetachedProcessStarter starter(dir.path());
    runBesideSsf2("echo 'it broke' >&2\nexit 3\n", starter);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("it broke")) << messages[0].toStdString();
}

// The launcher's own words are read with the captions, once per language choice: a message
// reads no file, and an edited file speaks from the next choice on.
TEST_F(MainWindow, TheLaunchersWordsAreReadOncePerLanguageChoice)
{
    writeLanguage("test.dat",
                  languageFile("T-") + "[Texts]\r\nrun_no_game_not_started=First words.\r\n");
    writeSettings("[General]\r\nlanguage=test.dat\r\n");
    recorder.failure = "no such program";
    start();
    writeLanguage("test.dat",
                  languageFile("T-") + "[Texts]\r\nrun_no_game_not_started=Second words.\r\n");
    click(form.get(), "Command1");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("First words.")) << messages[0].toStdString();

    chooseLanguage("test.dat");
    click(form.get(), "Command1");
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].startsWith("Second words.")) << messages[1].toStdString();
}

// What was played is told in the chosen language, its date as that language writes it, and a
// new choice speaks at once, whatever the marks do.
TEST_F(MainWindow, APlayIsToldInTheChosenLanguageAndItsDates)
{
    writeFile(dir / "tarvenor-plays.cfg",
              "[Plays]\r\n" + std::string(romsetOf(kCatalogue[0].token)) + ".0=1 2 2026-12-13\r\n");
    writeLanguage("a.dat", languageFile("A-")
                               + "[Texts]\r\nplayed_once=A: %1, %2\r\ndate_format=%d.%m.%Y\r\n");
    writeLanguage("b.dat", languageFile("B-") + "[Texts]\r\nplayed_once=B: %1, %2\r\n");
    writeSettings("[General]\r\nlanguage=a.dat\r\n");
    start();
    form->show();
    auto description = [&] {
        return file1()->item(0)->data(Qt::AccessibleDescriptionRole).toString().toStdString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return description() == "A: 2 s, 13.12.2026"; }, 10000))
        << description();

    chooseLanguage("b.dat");
    EXPECT_EQ(description(), "B: 2 s, 2026-12-13") << "ISO where the language says nothing";
}

TEST_F(MainWindow, TheUnsavedSettingsNoticeComesAfterTheStart)
{
    writeSettings("[General]\r\nddraw=1\r\n");
    ::chmod((dir / "tarvenor.cfg").c_str(), 0444);
    std::vector<std::size_t> startsAtNotice;
    ui::setMessageSink([&](QWidget*, const QString& text) {
        messages << text;
        startsAtNotice.push_back(recorder.commands.size());
    });
    start();
    click(form.get(), "Command1");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("could not be saved"));
    EXPECT_EQ(startsAtNotice, std::vector<std::size_t>{1}) << "the game was started first";
}

// Which games can play, marked once the window is on screen, and again when a set is copied in.
// The emulator is not MAME's adapter, so only the archives' names are looked for.
TEST_F(MainWindow, TitlesWithoutTheirRomSetsAreMutedAndSaySo)
{
    auto filesOf = [](std::string_view set) {
        std::vector<std::string> names;
        for (const RomFile& file : findRomSet(set)->files)
            names.emplace_back(file.name);
        return names;
    };
    writeFile(dir / "cps2mame.exe", "#!/bin/sh\n");
    ::chmod((dir / "cps2mame.exe").c_str(), 0755);
    writeRomArchive(dir / "roms" / "ssf2.zip", filesOf("ssf2"));
    writeRomArchive(dir / "roms" / "qsound_hle.zip", filesOf("qsound_hle"));
    start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto description = [&](int row) {
        return file1()->item(row)->data(Qt::AccessibleDescriptionRole).toString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !description(0).isEmpty(); }, 5000))
        << "the marks come after the first frame";
    struct Row {
        int row;
        bool found;
        const char* says;
    };
    const Row rows[] = {
        {0, true,
         "ROM set archive found; its contents are not checked for this emulator (roms/ssf2.zip)"},
        {1, false, "ROM set ssf2a not found in roms/"},
        {5, false, "ROM set ddtod not found in roms/"},
    };
    const QColor background = file1()->palette().color(QPalette::Base);
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
               + 0.0722 * channel(c.blueF());
    };
    for (const Row& r : rows) {
        QListWidgetItem* item = file1()->item(r.row);
        EXPECT_EQ(description(r.row), QString::fromUtf8(r.says)) << r.row;
        EXPECT_EQ(item->toolTip(), item->text() + "\n" + QString::fromUtf8(r.says)) << r.row;
        const QVariant foreground = item->data(Qt::ForegroundRole);
        EXPECT_EQ(foreground.isValid(), !r.found) << r.row;
        if (!r.found) {
            const QColor muted = foreground.value<QColor>();
            const double contrast = (luminance(background) + 0.05) / (luminance(muted) + 0.05);
            EXPECT_GE(contrast, 3.0) << "a muted title still reads on the list";
        }
    }
    // A set copied in: its title is marked found within a second, with no restart.
    writeRomArchive(dir / "roms" / "ssf2a.zip", filesOf("ssf2a"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return description(1).startsWith("ROM set archive found"); }, 3000))
        << description(1).toStdString();
    // Selecting and running a marked title works as before.
    clickRow(5);
    click(form.get(), "Command1");
    ASSERT_FALSE(recorder.commands.empty());
    EXPECT_EQ(recorder.commands.back().arguments.front(), "ddtod");
}

// Through MAME's adapter, MAME's verdict comes first, and the deep check's after it; the deep
// check waits while a game runs.
TEST_F(MainWindow, TheDeepCheckComesAfterTheMarksAndWaitsWhileAGameRuns)
{
    layOutMameAdapterWith(dir.path(), "ssf2.zip");
    const HomeIn home(dir.path());
    ui::RomMarkScan scan(dir.path(), std::filesystem::path(TARVENOR_ROM_SCANNER), "english.dat",
                         nullptr);
    QSignalSpy marks(&scan, &ui::RomMarkScan::marksReady);
    auto said = [&](int at) {
        return marks.at(at).at(0).value<std::optional<RomMarks>>()->games.at(0).text;
    };
    scan.setGameRunning(true);
    scan.refresh();
    ASSERT_TRUE(marks.wait(5000));
    EXPECT_EQ(said(0), "ROM set good: roms/ssf2.zip, roms/qsound_hle.zip");
    EXPECT_FALSE(marks.wait(1000)) << "no deep check while the game runs";
    scan.setGameRunning(false);
    // At idle priority, the check may get little of a busy machine: a long bound, not a wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return marks.count() == 3; }, 60000)) << "one per archive";
    EXPECT_TRUE(said(2).starts_with(
        "ROM set damaged: the game will start but will not play right (roms/ssf2.zip, "
        "roms/qsound_hle.zip: "))
        << said(2);
}

/// Whether a deep check this process started is still alive (a zombie has ended).
bool deepCheckAlive()
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z')
            continue;
        std::istringstream rest(text.substr(close + 4));
        pid_t parent = 0;
        rest >> parent;
        std::ifstream cmdline(entry.path() / "cmdline");
        const std::string words((std::istreambuf_iterator<char>(cmdline)),
                                std::istreambuf_iterator<char>());
        if (parent == ::getpid() && words.find(std::string("--deep") + '\0') != std::string::npos)
            return true;
    }
    return false;
}

// A Run writes its log beside the emulator while the game holds the deep check: the look that
// this starts ends the held check, and the check starts again once the game has ended.
TEST_F(MainWindow, TheDeepCheckHeldByAGameGoesOnAfterTheRunsOwnWrites)
{
    layOutMameAdapterWith(dir.path(), "ssf2.zip");
    const HomeIn home(dir.path());
    ui::RomMarkScan scan(dir.path(), std::filesystem::path(TARVENOR_ROM_SCANNER), "english.dat",
                         nullptr);
    QSignalSpy marks(&scan, &ui::RomMarkScan::marksReady);
    auto lastSaid = [&] {
        return marks.last().at(0).value<std::optional<RomMarks>>()->games.at(0).text;
    };
    scan.refresh();
    ASSERT_TRUE(marks.wait(5000));
    // The game starts while the deep check reads.
    ASSERT_TRUE(QTest::qWaitFor([] { return deepCheckAlive(); }, 10000));
    scan.setGameRunning(true);
    if (lastSaid().starts_with("ROM set damaged: "))
        GTEST_SKIP() << "the deep check had its say before the game started";
    writeFile(dir / "emulator.log", "playing\n");
    ASSERT_TRUE(QTest::qWaitFor([] { return !deepCheckAlive(); }, 10000))
        << "the look after the write ends the held check";
    scan.setGameRunning(false);
    // At idle priority, the check may get little of a busy machine: a long bound, not a wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastSaid().starts_with("ROM set damaged: "); }, 60000))
        << lastSaid();
}

// A set kept as a folder: a file taken out of it is named at once, with no restart.
TEST_F(MainWindow, AFileTakenOutOfASetKeptAsAFolderIsNamed)
{
    layOutMameAdapterWith(dir.path(), "ssf2");
    const HomeIn home(dir.path());
    ui::RomMarkScan scan(dir.path(), std::filesystem::path(TARVENOR_ROM_SCANNER), "english.dat",
                         nullptr);
    std::string said;
    QObject::connect(&scan, &ui::RomMarkScan::marksReady,
                     [&](const std::optional<RomMarks>& marks) { said = marks->games.at(0).text; });
    scan.setGameRunning(true); // no deep check in between
    scan.refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return said.starts_with("ROM set good"); }, 5000)) << said;
    const std::string gone = test::romSetFiles("ssf2", RomFill::Zeros).at(1).first;
    std::filesystem::remove(dir / "roms" / "ssf2" / gone);
    EXPECT_TRUE(QTest::qWaitFor([&] { return said == "1 file missing (" + gone + ")"; }, 5000))
        << said;
}

// The marks live as long as the launcher: an emulator that comes after the start, and roms/
// beside it, are followed without a restart.
TEST_F(MainWindow, TheMarksFollowAnEmulatorThatComesAfterTheStart)
{
    start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto description = [&](int row) {
        return file1()->item(row)->data(Qt::AccessibleDescriptionRole).toString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->findChild<ui::RomMarkScan*>() != nullptr; }));
    QSignalSpy scans(form->findChild<ui::RomMarkScan*>(), &ui::RomMarkScan::marksReady);
    ASSERT_TRUE(scans.wait(5000)) << "the first scan, with no emulator to be found";
    EXPECT_TRUE(description(0).isEmpty());

    writeFile(dir / "cps2mame.exe", "#!/bin/sh\n");
    ::chmod((dir / "cps2mame.exe").c_str(), 0755);
    writeRomArchive(dir / "roms" / "qsound_hle.zip", romFilesOf("qsound_hle"));
    writeRomArchive(dir / "roms" / "ssf2.zip", romFilesOf("ssf2"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return description(0).startsWith("ROM set archive found"); }, 5000))
        << description(0).toStdString();
}

// A Run writes the launcher's own files beside the emulator, its log and its settings: that
// starts no scan of the archives.
TEST_F(MainWindow, TenRunsReadNoArchive)
{
    writeFile(dir / "cps2mame.exe", "#!/bin/sh\necho playing\n");
    ::chmod((dir / "cps2mame.exe").c_str(), 0755);
    writeRomArchive(dir / "roms" / "qsound_hle.zip", romFilesOf("qsound_hle"));
    writeRomArchive(dir / "roms" / "ssf2.zip", romFilesOf("ssf2"));
    DetachedProcessStarter starter(dir.path());
    start(&starter);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !file1()->item(0)->data(Qt::AccessibleDescriptionRole).isNull(); }, 5000));
    QSignalSpy scans(form->findChild<ui::RomMarkScan*>(), &ui::RomMarkScan::marksReady);
    clickRow(0);
    for (int run = 0; run < 10; ++run) {
        // A changed option each time: the settings file is saved anew beside the emulator.
        clickIndicator(control<QAbstractButton>(form.get(), "Check1"));
        click(form.get(), "Command1");
        QTest::qWait(50);
    }
    ASSERT_TRUE(std::filesystem::exists(dir / "emulator.log"));

    // A set copied in is still seen, and that is the only scan: one that the saves had started
    // would come first, with the set not yet there.
    writeRomArchive(dir / "roms" / "ssf2a.zip", romFilesOf("ssf2a"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return file1()
                ->item(1)
                ->data(Qt::AccessibleDescriptionRole)
                .toString()
                .startsWith("ROM set archive found");
        },
        10000))
        << "ssf2a is row 1";
    EXPECT_EQ(scans.count(), 1);
}

// What was played is told in the title's tip, kept beside the settings; a start that failed is
// no play.
TEST_F(MainWindow, ATitleTellsWhatWasPlayed)
{
    writeFile(dir / "cps2mame.exe", "#!/bin/sh\nsleep 1\n");
    ::chmod((dir / "cps2mame.exe").c_str(), 0755);
    DetachedProcessStarter starter(dir.path());
    start(&starter);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    clickRow(2);
    click(form.get(), "Command1");
    auto description = [&](int row) {
        return file1()->item(row)->data(Qt::AccessibleDescriptionRole).toString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return description(2).contains("Played once"); }, 15000))
        << description(2).toStdString();
    EXPECT_TRUE(
        file1()->item(2)->toolTip().contains(QRegularExpression("Played once, \\d+ s, on ")))
        << file1()->item(2)->toolTip().toStdString();
    EXPECT_FALSE(description(1).contains("Played")) << "only the row that was run";
    EXPECT_EQ(settingsText().find("Plays"), std::string::npos) << "the settings keep their keys";
    EXPECT_TRUE(std::filesystem::exists(dir / "tarvenor-plays.cfg"));
}

// A play that cannot be kept is told to the player, with its cause.
TEST_F(MainWindow, APlayThatCannotBeKeptIsTold)
{
    struct Case {
        const char* name;
        std::function<int()> spoil; ///< a descriptor to close afterwards
        const char* reason;
        bool unreadable = false; ///< the history cannot be read either, which is told first
    };
    const Case cases[] = {
        {"a directory in the history's place",
         [&] {
             std::filesystem::create_directory(dir / "tarvenor-plays.cfg");
             return -1;
         },
         "such as a folder, stands where Tarvenor keeps what you played"},
        {"a FIFO in the history's place",
         [&] {
             ::mkfifo((dir / "tarvenor-plays.cfg").c_str(), 0644);
             return -1;
         },
         "such as a folder, stands where Tarvenor keeps what you played", true},
        {"another user holding the folder's lock",
         [&] {
             const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             ::flock(fd, LOCK_EX);
             return fd;
         },
         "Another Tarvenor, perhaps started by another user"},
    };
    writeFile(dir / "cps2mame.exe", "#!/bin/sh\nexit 0\n");
    ::chmod((dir / "cps2mame.exe").c_str(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "tarvenor-plays.cfg");
        const int held = c.spoil();
        DetachedProcessStarter starter(dir.path());
        messages.clear();
        start(&starter);
        form->show();
        clickRow(2);
        click(form.get(), "Command1");
        const qsizetype count = c.unreadable ? 2 : 1;
        EXPECT_TRUE(QTest::qWaitFor([&] { return messages.size() >= count; }, 15000));
        ASSERT_EQ(messages.size(), count) << messages.join("|").toStdString();
        if (c.unreadable) {
            EXPECT_TRUE(messages[0].startsWith("Your play history could not be read"))
                << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains(c.reason)) << messages[0].toStdString();
            EXPECT_FALSE(messages[0].contains("not a regular file")) << messages[0].toStdString();
            messages.removeFirst();
        }
        EXPECT_TRUE(
            messages[0].startsWith("What you just played could not be added to your play history: "
                                   + QString::fromStdString((dir / "tarvenor-plays.cfg").string())))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(c.reason)) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].endsWith(
            "The games you play next are counted again once the file can be written to."));
        form.reset(); // closes with nothing left to save
        if (held >= 0)
            ::close(held);
    }
    std::filesystem::remove_all(dir / "tarvenor-plays.cfg");
}

// A play that cannot be kept while another game the launcher started still runs, perhaps full
// screen, is told once the player is back from that one, never over it.
TEST_F(MainWindow, APlayNotKeptWhileAnotherGameRunsWaitsForThePlayer)
{
    // Any other game than ssf2 plays a moment and ends well; the history cannot be written.
    std::filesystem::create_directory(dir / "tarvenor-plays.cfg");
    DetachedProcessStarter starter(dir.path());
    runBesideSsf2("exit 0\n", starter);
    form.reset(); // every save asked for is done and told
    ASSERT_EQ(messages.size(), 1) << "the same failure is told once";
    EXPECT_TRUE(messages[0].startsWith("What you just played could not be added"))
        << messages[0].toStdString();
    std::filesystem::remove_all(dir / "tarvenor-plays.cfg");
}

// Real stand-ins, each started as a player starts it: only a game that started is a play, and
// the one that ran shows that a play would be seen.
TEST_F(MainWindow, AStartThatFailedIsNoPlay)
{
    struct Case {
        const char* name;
        const char* script; ///< nullptr: no emulator at all
        bool play;
    };
    const Case cases[] = {
        {"no emulator to start", nullptr, false},
        {"MAME refusing the set after a slow start",
         "sleep 1.3\necho 'Required files are missing, the machine cannot be run.' >&2\nexit 2\n",
         false},
        {"a game that ran and ended well", "sleep 1.3\nexit 0\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir / "tarvenor-plays.cfg");
        std::filesystem::remove(dir / "cps2mame.exe");
        if (c.script != nullptr) {
            writeFile(dir / "cps2mame.exe", std::string("#!/bin/sh\n") + c.script);
            ::chmod((dir / "cps2mame.exe").c_str(), 0755);
        }
        DetachedProcessStarter starter(dir.path());
        messages.clear();
        start(&starter);
        form->show();
        clickRow(2);
        click(form.get(), "Command1");
        // The end is heard: a message for a failure, the record for a play.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !messages.isEmpty() || std::filesystem::exists(dir / "tarvenor-plays.cfg");
            },
            15000));
        EXPECT_EQ(std::filesystem::exists(dir / "tarvenor-plays.cfg"), c.play)
            << messages.join("|").toStdString();
    }
}

TEST_F(MainWindow, EnterAndEscapePressNothing)
{
    start();
    form->show();
    for (const char* name : {"Command1", "Command4", "Command5", "Command6"}) {
        auto* button = control<QPushButton>(form.get(), name);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter);
        QTest::keyClick(button, Qt::Key_Escape);
    }
    EXPECT_TRUE(recorder.commands.empty());
    EXPECT_EQ(form->aboutBox(), nullptr);
    EXPECT_EQ(form->joystickDialog(), nullptr);
    EXPECT_FALSE(form->languageChooser()->isVisible());
}

TEST_F(MainWindow, SameRowAgainAndDragsRunTheSelectionAgain)
{
    writeSnap("ssf2 .gif", gifOf(384, 224));
    writeSnap("404.gif", gifOf(200, 136));
    start();
    clickRow(0);
    EXPECT_EQ(shownSize(), QSize(384, 224));
    writeSnap("ssf2 .gif", QByteArray(""));
    clickRow(0);
    EXPECT_EQ(shownSize(), QSize(200, 136)) << "the second click probed the file again";
    EXPECT_FALSE(std::filesystem::exists(dir / "snaps" / "ssf2 .gif"));

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QListWidget* list = file1();
    const QPoint from = list->visualItemRect(list->item(2)).center();
    const QPoint to = list->visualItemRect(list->item(5)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(list->viewport(), to);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(list->currentRow(), 5);
    EXPECT_EQ(form->context().run.romname, "ddtod ");
}
