// A system install: the window reads and writes the player's own folder, and takes the installed
// languages and fallback picture from the program folder, which it never writes.
#include "gif_writer.h"
#include "launcher_fixture.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace tarvenor;
using namespace tarvenor::test;

namespace {

// Fixture that keeps the program folder (dir) and the player's folder (player) apart, so a test
// can tell which folder each file is read from or written to.
class SystemInstall : public LauncherFixture {
protected:
    // Must run after the test has written its files, because load() reads them. dir is passed
    // first and player second.
    void startShared()
    {
        form =
            std::make_unique<ui::MainWindow>(LauncherFolders(dir.path(), player.path()), recorder);
        // Set after construction but before load().
        form->context().romScanner = TARVENOR_ROM_SCANNER;
        loaded = form->load();
    }

    // Scrolling first brings the row into the viewport, so its visual rect lies in the visible
    // area and the click lands on it.
    void clickRow(int row)
    {
        auto* list = control<QListWidget>(form.get(), "File1");
        list->scrollToItem(list->item(row));
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    TempDir player;
};

} // namespace

TEST_F(SystemInstall, ThePlayersFolderHoldsWhatThePlayerOwns)
{
    writeLanguage("english.dat", languageFile("Installed "));
    writeLanguage("deutsch.dat", languageFile("Installiert "));
    writeFile(player / "lang/deutsch.dat", languageFile("Eigen "));
    writeFile(player / "tarvenor.cfg", "[General]\r\nlanguage=deutsch.dat\r\n");
    // The fallback picture lives only in the program folder, and the player's snaps folder exists
    // but is empty.
    writeSnap("404.gif", makeGif(20, 10, [](int, int) { return 1; }));
    std::filesystem::create_directories(player / "snaps");
    // Sorted paths of everything under the program folder. Comparing the two lists catches added
    // or removed files, not changed contents.
    const auto programFiles = [&] {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    };
    const std::vector<std::filesystem::path> before = programFiles();

    startShared();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(control<QPushButton>(form.get(), "Command1")->text().toStdString(),
              "Eigen run_this_game")
        << "the player's language file wins over the installed one";

    clickRow(19);
    // The clicked row has no picture of its own, so the snap path points at the program folder's
    // 404.gif, and nothing is copied into the player's snaps folder.
    EXPECT_EQ(form->context().run.snappath, (dir / "snaps" / "404.gif").string());
    EXPECT_FALSE(std::filesystem::exists(player / "snaps" / "vampa .gif"));

    // Launching records exactly one command and saves the settings, including a ddraw= key, to the
    // player's tarvenor.cfg.
    click(form.get(), "Command1");
    ASSERT_EQ(recorder.commands.size(), 1u);
    const std::string settings = readFile(player / "tarvenor.cfg");
    EXPECT_NE(settings.find("ddraw="), std::string::npos) << settings;
    EXPECT_EQ(programFiles(), before) << "nothing is written in the program folder";
    EXPECT_FALSE(std::filesystem::exists(dir / "tarvenor.cfg"));
}
