/*
 * These tests drive the launcher window through LauncherFixture: each writes picture files, links
 * or pipes into the program folder or a temporary home, starts the window, chooses a row of File1
 * and waits for the PreviewPane to finish searching. They then check Image1's pixmap and widget
 * size, its fixed top-left corner, the colour of its first pixel and the text of its accessible
 * description and tool tip. The helpers build single-colour PNG bytes, or a PNG with a forged
 * header. One test swaps the pane's decoder to hold a decode while a second title is chosen.
 */
#include "gif_writer.h"
#include "launcher_fixture.h"
#include "open_count.h"
#include "platform_qt/picture_loader.h"
#include "rom_archive_writer.h"
#include "ui/preview_pane.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <zlib.h>

using namespace tarvenor;
using namespace tarvenor::test;

namespace {

// Encodes a one-colour picture as PNG into memory: the QBuffer writes straight into the returned
// QByteArray, so no file is touched.
QByteArray pngOf(int width, int height, QColor colour)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

/// A PNG whose header claims width x height, with a valid checksum, and little behind it.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // A real 4 x 4 PNG keeps everything after the header well formed, so only the claimed size is
    // out of line.
    QByteArray png = pngOf(4, 4, Qt::red);
    // The header's fields follow the 8-byte signature, the length and the type "IHDR".
    for (int i = 0; i < 4; ++i) {
        // Big-endian, most significant byte first: for 100000 (0x000186A0), bytes 16 to 19 become
        // 00 01 86 A0; height goes to 20 to 23.
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    // The CRC covers the chunk type and its data: the 4 type bytes from offset 12 plus the 13
    // header bytes make 17. It is stored big-endian at 29 to 32, just after the data (16 + 13 =
    // 29).
    const quint32 crc =
        static_cast<quint32>(::crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

// The size is passed explicitly so that the zero bytes inside PNG data are kept rather than ending
// the string.
std::string bytesOf(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

class PreviewPane : public LauncherFixture {
protected:
    // Image1 is the label whose pixmap, size, position and texts every test checks.
    QLabel* image1() { return control<QLabel>(form.get(), "Image1"); }

    /// Chooses a row and waits until the search for its snapshot is done.
    void chooseAndWait(int row)
    {
        auto* pane = form->findChild<ui::PreviewPane*>();
        ASSERT_NE(pane, nullptr);
        QListWidget* list = control<QListWidget>(form.get(), "File1");
        // Changing the current row is what starts the pane's search for that title's picture.
        list->setCurrentRow(row);
        // Gives up after 20 seconds, so a search that never ends fails the test instead of hanging
        // it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->searching(); }, 20000));
    }

    // Every picture written here is one colour, so the corner pixel stands for the whole picture.
    QColor shownColour() { return image1()->pixmap().toImage().pixelColor(0, 0); }
};

// The picture a title shows, on real files: the launcher's own first, then the player's newest
// snapshot scaled down to fit Image1, then the test card; whatever cannot be shown counts as none.
TEST_F(PreviewPane, ShowsTheNewestSnapshotThatCanBeShownScaledToFit)
{
    // The size of the 404.gif written before each case, which is what is shown when no picture
    // counts.
    const QSize testCard(200, 136);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, QByteArray>> files; // relative to the program folder
        std::vector<std::string> fifos;
        std::vector<std::string> loops;
        QSize shown;
        QColor colour; // of the picture shown, when it is a snapshot
        const char* tip;
    };
    const std::vector<Case> cases{
        {"the newest of the set's folder, scaled down keeping its shape",
         {{"snap/ssf2/0000.png", pngOf(400, 300, Qt::red)},
          {"snap/ssf2/0003.png", pngOf(400, 300, Qt::green)}},
         {},
         {},
         QSize(182, 137),
         Qt::green,
         "Your snapshot: @/snap/ssf2/0003.png"},
        {"a small picture is never scaled up",
         {{"snap/ssf2.png", pngOf(100, 50, Qt::blue)}},
         {},
         {},
         QSize(100, 50),
         Qt::blue,
         "Your snapshot: @/snap/ssf2.png"},
        {"a wide picture fits the width",
         {{"snap/ssf2.png", pngOf(804, 100, Qt::blue)}},
         {},
         {},
         QSize(201, 25),
         Qt::blue,
         "Your snapshot: @/snap/ssf2.png"},
        {"JPEG too",
         {{"snap/ssf2/0001.jpg",
           [] {
               QImage picture(60, 40, QImage::Format_RGB32);
               picture.fill(Qt::white);
               QByteArray bytes;
               QBuffer buffer(&bytes);
               buffer.open(QIODevice::WriteOnly);
               picture.save(&buffer, "JPEG");
               return bytes;
           }()}},
         {},
         {},
         QSize(60, 40),
         Qt::white,
         "Your snapshot: @/snap/ssf2/0001.jpg"},
        {"the launcher's own preview comes first",
         {{"snaps/ssf2 .gif", makeGif(30, 20, [](int, int) { return 7; })},
          {"snap/ssf2/0000.png", pngOf(40, 40, Qt::red)}},
         {},
         {},
         QSize(30, 20),
         QColor(),
         "The launcher's preview picture: @/snaps/ssf2 .gif"},
        {"a broken newest picture counts as none",
         {{"snap/ssf2/0000.png", pngOf(40, 40, Qt::red)}, {"snap/ssf2/0002.png", "\x89PNG junk"}},
         {},
         {},
         QSize(40, 40),
         Qt::red,
         "Your snapshot: @/snap/ssf2/0000.png"},
        {"a header claiming 100,000 x 100,000 pixels",
         {{"snap/ssf2.png", pngClaiming(100000, 100000)}},
         {},
         {},
         testCard,
         QColor(),
         "No picture of this game yet."},
        {"a FIFO",
         {},
         {"snap/ssf2/0001.png"},
         {},
         testCard,
         QColor(),
         "No picture of this game yet."},
        {"a link loop",
         {},
         {},
         {"snap/ssf2/0001.png", "snap/ssf2.png"},
         testCard,
         QColor(),
         "No picture of this game yet."},
        {"a zip pack",
         {{"snap.zip", {}}},
         {},
         {},
         QSize(40, 40),
         Qt::green,
         "Your snapshot: @/snap.zip/ssf2/0004.png"},
        {"a 7z pack",
         {{"snap.7z", {}}},
         {},
         {},
         QSize(40, 40),
         Qt::green,
         "Your snapshot: @/snap.7z/ssf2/0004.png"},
        {"nothing: the test card, and where a picture would go",
         {},
         {},
         {},
         testCard,
         QColor(),
         "No picture of this game yet. Your own goes in @/snaps/ssf2 .gif: the game's name, one "
         "blank, then .gif.\nOr put a snapshot of the game, ssf2.png, in @/snap, and it shows "
         "here."},
        {"ssf2.gif without the blank is named",
         {{"snaps/ssf2.gif", makeGif(30, 20, [](int, int) { return 7; })}},
         {},
         {},
         testCard,
         QColor(),
         "@/snaps/ssf2.gif is there, but without the blank before .gif"},
    };
    // The picture folders and packs are removed first, so each case sees only its own files and
    // none left by the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "snap");
        std::filesystem::remove_all(dir / "snap.zip");
        std::filesystem::remove_all(dir / "snap.7z");
        std::filesystem::remove_all(dir / "snaps");
        // The test card and the runnable cps2mame.exe are written again for every case, before the
        // case's own files.
        writeSnap("404.gif", makeGif(200, 136, [](int, int) { return 3; }));
        writeFile(dir / "cps2mame.exe", "#!/bin/sh\n");
        ::chmod((dir / "cps2mame.exe").c_str(), 0755);
        for (const auto& [name, bytes] : c.files) {
            // For a pack, the case's bytes are ignored: the same archive is written, where 0004
            // (green) is ssf2's newest and ssf3's entry must not be taken.
            if (name.ends_with(".zip") || name.ends_with(".7z"))
                writeRomArchive(dir / name,
                                std::vector<std::pair<std::string, std::string>>{
                                    {"ssf2/0003.png", bytesOf(pngOf(40, 40, Qt::red))},
                                    {"ssf2/0004.png", bytesOf(pngOf(40, 40, Qt::green))},
                                    {"ssf3/0009.png", bytesOf(pngOf(40, 40, Qt::blue))}});
            else
                writeFile(dir / name, bytesOf(bytes));
        }
        // A named pipe in place of a picture would block whoever opens it for reading; the
        // expected result is still the test card.
        for (const std::string& fifo : c.fifos) {
            std::filesystem::create_directories((dir / fifo).parent_path());
            ASSERT_EQ(::mkfifo((dir / fifo).c_str(), 0644), 0);
        }
        for (const std::string& loop : c.loops) {
            std::filesystem::create_directories((dir / loop).parent_path());
            // The link points to its own file name, so resolving it never ends; a second case
            // links ssf2.png to itself the same way.
            std::filesystem::create_symlink((dir / loop).filename(), dir / loop);
        }
        // Started only after all files are in place, so the window's first look already sees them.
        start();
        chooseAndWait(0);
        EXPECT_EQ(image1()->pixmap().size(), c.shown);
        EXPECT_EQ(image1()->size(), c.shown) << "Image1 takes the picture's size";
        // Image1 is resized to the picture, but its top-left corner stays at (240, 80) whatever
        // the size.
        EXPECT_EQ(image1()->pos(), QPoint(240, 80)) << "its top-left corner stays";
        if (c.colour.isValid()) {
            EXPECT_EQ(shownColour(), c.colour);
        }
        QString tip = QString::fromUtf8(c.tip);
        // '@' in the expected text stands for the temporary program folder, whose path differs on
        // each run.
        tip.replace(QLatin1Char('@'), QString::fromStdString(dir.path().string()));
        EXPECT_TRUE(image1()->accessibleDescription().contains(tip))
            << image1()->accessibleDescription().toStdString();
        // Tool tip and accessible description carry the same text.
        EXPECT_TRUE(image1()->toolTip() == image1()->accessibleDescription())
            << image1()->toolTip().toStdString();
    }
}

// Through MAME's adapter: the snapshot folder of the mame.ini that MAME reads, and MAME's name
// for the set, then its parent's.
TEST_F(PreviewPane, FindsMameSnapshotsByMamesSetNamesAndParents)
{
    TempDir home;
    // While homeIn lives, the home folder is the temporary one, so ~/.mame/mame.ini and
    // $HOME/shots resolve inside it.
    const HomeIn homeIn(home.path());
    writeFile(home / ".mame" / "mame.ini", "snapshot_directory $HOME/shots\n");
    writeFile(dir / "cps2mame-mame", "#!/bin/sh\n");
    ::chmod((dir / "cps2mame-mame").c_str(), 0755);
    // cps2mame.exe is a link to cps2mame-mame here, not a script of its own as in the other tests.
    std::filesystem::create_symlink("cps2mame-mame", dir / "cps2mame.exe");
    writeSnap("404.gif", makeGif(200, 136, [](int, int) { return 3; }));
    writeFile(home / "shots" / "sfa3" / "0000.png", bytesOf(pngOf(40, 30, Qt::green)));
    writeFile(home / "shots" / "dstlka" / "0001.png", bytesOf(pngOf(30, 40, Qt::blue)));
    start();
    struct Row {
        int row;
        QSize shown;
        const char* tip;
    };
    const Row rows[] = {
        {57, QSize(40, 30), "Your snapshot: ~/shots/sfa3/0000.png"},   // sfa3ur1, a clone of sfa3
        {19, QSize(30, 40), "Your snapshot: ~/shots/dstlka/0001.png"}, // vampa is MAME's dstlka
        {0, QSize(200, 136),
         "Or press F12 while the game runs in MAME: MAME keeps the snapshot in ~/shots, and it "
         "shows here."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        chooseAndWait(r.row);
        EXPECT_EQ(image1()->pixmap().size(), r.shown);
        EXPECT_TRUE(image1()->accessibleDescription().contains(QString::fromUtf8(r.tip)))
            << image1()->accessibleDescription().toStdString();
    }
    // Nothing is written where the snapshots live.
    std::vector<std::string> files;
    // After all three rows, everything under shots is listed to show that nothing was added next
    // to the snapshots.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home / "shots"))
        files.push_back(entry.path().lexically_relative(home.path()).string());
    // Directory iteration order is unspecified, so the names are sorted before comparing.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"shots/dstlka", "shots/dstlka/0001.png",
                                               "shots/sfa3", "shots/sfa3/0000.png"}));
}

// The tip follows the language.
TEST_F(PreviewPane, TellsWhereThePictureCameFromInThePlayersLanguage)
{
    writeFile(dir / "cps2mame.exe", "#!/bin/sh\n");
    ::chmod((dir / "cps2mame.exe").c_str(), 0755);
    writeSnap("404.gif", makeGif(200, 136, [](int, int) { return 3; }));
    writeFile(dir / "snap" / "ssf2.png", bytesOf(pngOf(40, 30, Qt::green)));
    std::filesystem::create_directories(dir / "lang");
    std::filesystem::copy_file(std::filesystem::path(TARVENOR_SOURCE_DIR) / "lang" / "nihongo.dat",
                               dir / "lang" / "nihongo.dat");
    // Settings use CRLF line ends, and name the Japanese word file copied in just above.
    writeSettings("[General]\r\nlanguage=nihongo.dat\r\n");
    start();
    // The words are the window's, read once for the language: choosing titles reads no more.
    OpenCount opens(dir / "lang" / "nihongo.dat");
    // Choosing another row and then row 0 sets the description again after the count of opens has
    // begun.
    chooseAndWait(1);
    chooseAndWait(0);
    EXPECT_EQ(image1()->accessibleDescription(),
              QString::fromUtf8("あなたのスナップショット: ")
                  + QString::fromStdString((dir / "snap" / "ssf2.png").string()));
    // Zero opens: the words were read once, at start, before OpenCount watched the file.
    EXPECT_EQ(opens.opened(), 0);
}

// A picture of a game chosen before comes after the player has chosen another: it is never shown
// for the new one. The decoding of the first game's picture is held until the second is chosen.
TEST_F(PreviewPane, NeverShowsAPictureThatCameForTheGameChosenBefore)
{
    writeFile(dir / "cps2mame.exe", "#!/bin/sh\n");
    ::chmod((dir / "cps2mame.exe").c_str(), 0755);
    writeSnap("404.gif", makeGif(200, 136, [](int, int) { return 3; }));
    writeFile(dir / "snap" / "ssf2.png", bytesOf(pngOf(40, 30, Qt::red)));
    writeFile(dir / "snap" / "ssf2a.png", bytesOf(pngOf(30, 20, Qt::green)));
    start();
    auto* pane = form->findChild<ui::PreviewPane*>();
    ASSERT_NE(pane, nullptr);
    // State shared between the test thread and the thread that decodes: decoding counts decodes
    // begun, and released opens the gate.
    std::mutex mutex;
    std::condition_variable changed;
    int decoding = 0;
    bool released = false;
    // Sets released under the lock and wakes every waiting decode; calling it more than once is
    // harmless.
    const auto release = [&] {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    };
    // Released however the test ends: the decoding thread never waits on what is gone.
    const std::unique_ptr<void, std::function<void(void*)>> releaseAtEnd(&released,
                                                                         [&](void*) { release(); });
    // Each decode counts itself, then blocks until released before decoding as the pane normally
    // would; ssf2a's later decode finds released already set and passes straight through.
    pane->setDecode([&](const QByteArray& bytes, QSize box) {
        std::unique_lock lock(mutex);
        ++decoding;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        return decodePictureFitting(bytes, box);
    });
    QListWidget* list = control<QListWidget>(form.get(), "File1");
    list->setCurrentRow(0);
    // Exactly one decode begun means ssf2's picture is held mid-decode.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::lock_guard lock(mutex);
            return decoding == 1;
        },
        20000))
        << "ssf2's picture is being decoded";
    // ssf2a is chosen while ssf2's decode is still held, and only then is it let go, so the old
    // result arrives after the change.
    list->setCurrentRow(1);
    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->searching(); }, 20000));
    // 30 x 20 green is ssf2a's picture; 40 x 30 red would be the result left over from ssf2.
    EXPECT_EQ(image1()->pixmap().size(), QSize(30, 20));
    EXPECT_EQ(shownColour(), QColor(Qt::green));
    EXPECT_TRUE(image1()->accessibleDescription().endsWith(
        QString::fromStdString((dir / "snap" / "ssf2a.png").string())))
        << image1()->accessibleDescription().toStdString();
}
