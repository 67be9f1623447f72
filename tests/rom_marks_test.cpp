// Which games can play: the ROM sets in ROM folders made at test time, from the table's names,
// sizes and CRCs (no ROM data), in the layouts players keep them, judged for the emulator that
// Run would start.
#include "core/catalogue/catalogue.h"
#include "core/roms/rom_listings.h"
#include "core/roms/rom_marks.h"
#include "core/roms/rom_scan.h"
#include "core/roms/rom_scan_report.h"
#include "core/roms/rom_sets.h"
#include "open_count.h"
#include "rom_archive_writer.h"
#include "rom_fixture.h"
#include "run_program.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvenor;
using tarvenor::test::RomFill;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;
using tarvenor::test::writeRomSet;

namespace {

int rowOf(std::string_view token)
{
    for (const GameEntry& entry : kCatalogue) {
        if (entry.token == std::string(token) + " ")
            return entry.position;
    }
    ADD_FAILURE() << token;
    return 0;
}

/// A program folder whose cps2mame.exe is the MAME adapter, or another emulator.
RomPlace placeIn(const std::filesystem::path& program, bool mame,
                 std::vector<std::filesystem::path> more = {})
{
    RomPlace place;
    place.emulator = program / "cps2mame.exe";
    place.mame = mame;
    place.folders = {program / "roms"};
    place.folders.insert(place.folders.end(), more.begin(), more.end());
    return place;
}

RomMark markOf(const std::optional<RomMarks>& marks, std::string_view game)
{
    if (!marks || marks->games.size() != kCatalogueSize) {
        ADD_FAILURE() << (marks ? "marks for the wrong number of games" : "no marks");
        return {};
    }
    return marks->games[static_cast<std::size_t>(rowOf(game))];
}

std::string ownFile(std::string_view set, std::size_t index)
{
    return test::romSetFiles(set, RomFill::Zeros).at(index).first;
}

} // namespace

// Through the MAME adapter: each verdict in the player's words, with the files it is about.
TEST(RomMarks, SayWhatMameWillSayOfEachLayout)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& roms)> lay;
        const char* game; ///< catalogue token
        bool found;
        std::string says;
        /// Not found good, yet MAME starts the game: its data is wrong, nothing is missing.
        bool startsAnyway = false;
    };
    const auto qsound = [](const std::filesystem::path& roms) {
        writeRomSet(roms / "qsound_hle.zip", "qsound_hle", RomFill::Forged);
    };
    const auto good = [&](const std::filesystem::path& roms) {
        writeRomSet(roms / "ssf2.zip", "ssf2", RomFill::Forged);
        qsound(roms);
    };
    const Case cases[] = {
        {"good", good, "ssf2", true, "ROM set good: roms/ssf2.zip, roms/qsound_hle.zip"},
        {"a file under another name",
         [&](const auto& roms) {
             auto files = test::romSetFiles("ssf2", RomFill::Forged);
             files[0].first = "renamed.bin";
             test::writeRomArchive(roms / "ssf2.zip", files);
             qsound(roms);
         },
         "ssf2", true, "ROM set good: roms/ssf2.zip"},
        {"zeros: every checksum wrong",
         [&](const auto& roms) {
             writeRomSet(roms / "ssf2.zip", "ssf2", RomFill::Zeros);
             qsound(roms);
         },
         "ssf2", false, "files with the wrong checksum: " + ownFile("ssf2", 0) + " (CRC ", true},
        {"one file missing",
         [&](const auto& roms) {
             auto files = test::romSetFiles("ssf2", RomFill::Forged);
             files.erase(files.begin() + 1);
             test::writeRomArchive(roms / "ssf2.zip", files);
             qsound(roms);
         },
         "ssf2", false, "1 file missing (" + ownFile("ssf2", 1) + ")"},
        {"one file cut short",
         [&](const auto& roms) {
             auto files = test::romSetFiles("ssf2", RomFill::Forged);
             files[1].second.resize(100);
             test::writeRomArchive(roms / "ssf2.zip", files);
             qsound(roms);
         },
         "ssf2", false, "1 file of the wrong length: " + ownFile("ssf2", 1) + " (", true},
        {"a split clone without its parent",
         [&](const auto& roms) {
             writeRomSet(roms / "ssf2a.zip", "ssf2a", RomFill::Forged);
             qsound(roms);
         },
         "ssf2a", false, "); its parent set ssf2 would hold them"},
        {"a split clone beside its parent, in a 7z and a folder",
         [&](const auto& roms) {
             writeRomSet(roms / "ssf2a.7z", "ssf2a", RomFill::Forged);
             writeRomSet(roms / "ssf2", "ssf2", RomFill::Forged);
             qsound(roms);
         },
         "ssf2a", true, "ROM set good: roms/ssf2a.7z, roms/ssf2, roms/qsound_hle.zip"},
        {"the QSound set missing",
         [&](const auto& roms) { writeRomSet(roms / "ssf2.zip", "ssf2", RomFill::Forged); }, "ssf2",
         false, "the QSound set qsound_hle is missing"},
        {"a renamed set under MAME's name",
         [&](const auto& roms) {
             writeRomSet(roms / "mvscu.zip", "mvscu", RomFill::Forged);
             writeRomSet(roms / "mvsc.zip", "mvsc", RomFill::Forged);
             qsound(roms);
         },
         "mvc", true, "ROM set good: roms/mvscu.zip, MAME's name for mvc, roms/mvsc.zip"},
        {"a renamed set under the catalogue's name only",
         [&](const auto& roms) {
             writeRomSet(roms / "mvc.zip", "mvscu", RomFill::Forged);
             qsound(roms);
         },
         "mvc", false,
         "ROM set mvscu, MAME's name for mvc, not found in roms/; roms/mvc.zip is there, but MAME "
         "opens the set only as mvscu"},
        {"a folder and a zip of one set: the folder is looked in first",
         [&](const auto& roms) {
             writeRomSet(roms / "ssf2", "ssf2", RomFill::Zeros);
             good(roms);
         },
         "ssf2", false, "files with the wrong checksum", true},
        // MAME stops for the missing device set, whatever else is wrong: that is said first.
        {"the QSound set missing and every checksum wrong",
         [&](const auto& roms) { writeRomSet(roms / "ssf2.zip", "ssf2", RomFill::Zeros); }, "ssf2",
         false, "the QSound set qsound_hle is missing; 23 files with the wrong checksum: "},
        {"one file missing and one of zeros",
         [&](const auto& roms) {
             auto files = test::romSetFiles("ssf2", RomFill::Forged);
             files.erase(files.begin() + 1);
             files[2].second.assign(files[2].second.size(), '\0');
             test::writeRomArchive(roms / "ssf2.zip", files);
             qsound(roms);
         },
         "ssf2", false,
         "1 file missing (" + ownFile("ssf2", 1) + "); 1 file with the wrong checksum"},
        {"a broken archive",
         [&](const auto& roms) {
             writeFile(roms / "ssf2.zip", "PK\x03\x04 this is not a whole zip");
             qsound(roms);
         },
         "ssf2", false, "roms/ssf2.zip cannot be read"},
        {"a FIFO in an archive's place is not opened",
         [&](const auto& roms) {
             good(roms);
             ::mkfifo((roms / "ddtod.zip").c_str(), 0644);
         },
         "ddtod", false, "ROM set ddtod not found in roms/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir program;
        c.lay(program / "roms");
        RomListingCache cache;
        RomListings listings({program / "roms"}, cache);
        const RomMark mark = markOf(markGames(placeIn(program.path(), true), listings), c.game);
        EXPECT_EQ(mark.found, c.found) << mark.text;
        EXPECT_EQ(mark.stops, !c.found && !c.startsAnyway) << mark.text;
        EXPECT_NE(mark.text.find(c.says), std::string::npos) << mark.text;
    }
}

// A set whose directory is right and whose data is not: good to MAME's -verifyroms, damaged
// once its data has been read through.
TEST(RomMarks, ASetReadThroughWithTheWrongDataIsDamaged)
{
    TempDir program;
    writeRomSet(program / "roms" / "ssf2.zip", "ssf2", RomFill::Forged);
    writeRomSet(program / "roms" / "qsound_hle.zip", "qsound_hle", RomFill::Forged);
    RomListingCache cache;
    RomListings listings({program / "roms"}, cache);
    const RomPlace place = placeIn(program.path(), true);
    EXPECT_TRUE(markOf(markGames(place, listings), "ssf2").found);
    const std::vector<FoundSet> pending = listings.notReadThrough();
    EXPECT_EQ(pending.size(), 2u);
    for (const FoundSet& set : pending)
        EXPECT_TRUE(readThroughInto(cache, set));
    RomListings again({program / "roms"}, cache);
    const RomMark mark = markOf(markGames(place, again), "ssf2");
    EXPECT_FALSE(mark.found);
    EXPECT_FALSE(mark.stops) << "MAME starts the game, and it does not play right";
    EXPECT_NE(mark.text.find("ROM set damaged: the game will start but will not play right "
                             "(roms/ssf2.zip, roms/qsound_hle.zip: "
                             + ownFile("ssf2", 0)),
              std::string::npos)
        << mark.text;
    EXPECT_TRUE(again.notReadThrough().empty());
    EXPECT_EQ(again.opened(), 0u) << "all of it from what was kept";
}

// The deep check's marks after each set speak the player's language, whose texts it reads once
// however many sets it reads through; a scan reads them once too.
TEST(RomScan, ReadsTheLanguageOnceAndSpeaksItAfterEachSet)
{
    TempDir program;
    TempDir home;
    writeFile(program / "cps2mame-mame", "#!/bin/sh\n");
    ::chmod((program / "cps2mame-mame").c_str(), 0755);
    std::filesystem::create_symlink("cps2mame-mame", program / "cps2mame.exe");
    for (const char* set : {"ssf2", "ddtod", "sfa", "qsound_hle"})
        writeRomSet(program / "roms" / (std::string(set) + ".zip"), set, RomFill::Forged);
    writeFile(program / "lang" / "own.dat", "[Texts]\r\nmark_damaged=kaputt (%1: %2)\r\n");
    const RomScanRequest request{program.path(), "", home.path().c_str(), "own.dat", {}};

    test::OpenCount opens(program / "lang" / "own.dat");
    const RomScan scan = scanRomSets(request, std::nullopt);
    EXPECT_EQ(opens.opened(), 1) << "one scan";
    EXPECT_EQ(scan.notReadThrough, 4u);
    std::vector<RomScan> after;
    deepCheckRomSets(request, [&](const RomScan& each) { after.push_back(each); });
    EXPECT_EQ(opens.opened(), 2) << "one more for the whole deep check";
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(markOf(after.back().marks, "ssf2").text.rfind("kaputt (roms/ssf2.zip", 0), 0u)
        << markOf(after.back().marks, "ssf2").text;
}

// Another emulator's file lists are not known: the marks claim no more than an archive's name.
TEST(RomMarks, ForAnotherEmulatorOnlyTheArchiveIsLookedFor)
{
    TempDir program;
    writeRomSet(program / "roms" / "ssf2.zip", "ssf2", RomFill::Zeros);
    writeRomSet(program / "roms" / "mvc.7z", "mvscu", RomFill::Zeros);
    RomListingCache cache;
    RomListings listings({program / "roms"}, cache);
    const auto marks = markGames(placeIn(program.path(), false), listings);
    for (const auto& [game, found, says] :
         {std::tuple{"ssf2", true,
                     "ROM set archive found; its contents are not checked for this emulator "
                     "(roms/ssf2.zip)"},
          std::tuple{"mvc", true,
                     "ROM set archive found; its contents are not checked for this emulator "
                     "(roms/mvc.7z)"},
          std::tuple{"ddtod", false, "ROM set ddtod not found in roms/"}}) {
        const RomMark mark = markOf(marks, game);
        EXPECT_EQ(mark.found, found) << game;
        EXPECT_EQ(mark.text, says);
    }
    EXPECT_EQ(listings.opened(), 0u) << "no archive is opened for it";
}

TEST(RomMarks, NoMarksWithoutAFolderOfCatalogueSets)
{
    TempDir program;
    for (const bool mame : {true, false}) {
        RomListingCache cache;
        RomListings listings({program / "roms"}, cache);
        EXPECT_FALSE(markGames(placeIn(program.path(), mame), listings).has_value());
        writeFile(program / "roms" / "readme.txt", "my other games");
        test::writeRomArchive(program / "roms" / "pacman.zip", {"pacman.6e"});
        RomListings other({program / "roms"}, cache);
        EXPECT_FALSE(markGames(placeIn(program.path(), mame), other).has_value());
    }
    RomListingCache cache;
    RomListings none({}, cache);
    EXPECT_FALSE(markGames(RomPlace(), none).has_value()) << "no emulator found";
}

// The folders are those of the emulator that Run would start: beside it, and for the MAME
// adapter (or a link to it) MAME's ROM path from mame.ini, as the adapter passes it on.
TEST(RomPlaces, AreTheFoldersOfTheEmulatorThatRunWouldStart)
{
    TempDir program;
    TempDir onPath;
    TempDir home;
    writeFile(onPath / "cps2mame.exe", "#!/bin/sh\n");
    ::chmod((onPath / "cps2mame.exe").c_str(), 0755);
    RomPlace place = romPlaceFor(program.path(), onPath.path().c_str(), home.path().c_str());
    EXPECT_EQ(place.emulator, onPath / "cps2mame.exe");
    EXPECT_FALSE(place.mame);
    EXPECT_EQ(place.folders, std::vector<std::filesystem::path>{onPath / "roms"});

    writeFile(program / "cps2mame-mame", "#!/bin/sh\n");
    ::chmod((program / "cps2mame-mame").c_str(), 0755);
    std::filesystem::create_symlink("cps2mame-mame", program / "cps2mame.exe");
    writeFile(home / ".mame" / "mame.ini", "rompath $HOME/arcade;/srv/arcade\n");
    place = romPlaceFor(program.path(), onPath.path().c_str(), home.path().c_str());
    EXPECT_EQ(place.emulator, program / "cps2mame.exe");
    EXPECT_TRUE(place.mame);
    EXPECT_EQ(place.mameIni, home / ".mame" / "mame.ini");
    EXPECT_EQ(place.folders, (std::vector<std::filesystem::path>{program / "roms", home / "arcade",
                                                                 "/srv/arcade"}));
    const std::string print = place.print;
    writeFile(home / ".mame" / "mame.ini", "rompath /srv/other\n");
    EXPECT_NE(romPlaceFor(program.path(), "", home.path().c_str()).print, print)
        << "a new mame.ini is a new place";

    std::filesystem::remove(program / "cps2mame.exe");
    EXPECT_TRUE(romPlaceFor(program.path(), "", home.path().c_str()).emulator.empty());
}

// A set in the second folder of MAME's ROM path counts, named by its full path.
TEST(RomMarks, ASecondRomFolderCountsAfterTheFirst)
{
    TempDir program;
    TempDir elsewhere;
    writeRomSet(elsewhere / "ssf2.zip", "ssf2", RomFill::Forged);
    writeRomSet(program / "roms" / "qsound_hle.zip", "qsound_hle", RomFill::Forged);
    RomListingCache cache;
    RomListings listings({program / "roms", elsewhere.path()}, cache);
    const RomMark mark =
        markOf(markGames(placeIn(program.path(), true, {elsewhere.path()}), listings), "ssf2");
    EXPECT_TRUE(mark.found) << mark.text;
    EXPECT_EQ(mark.text,
              "ROM set good: " + (elsewhere / "ssf2.zip").string() + ", roms/qsound_hle.zip");
}

// What places held is kept, and trusted only while the place is as it was.
TEST(RomListingCache, IsUsedOnlyWhileAPlaceIsUnchangedAndNeverWhenDamaged)
{
    TempDir roms;
    writeRomSet(roms / "ssf2.zip", "ssf2", RomFill::Forged);
    writeRomSet(roms / "ssf2a", "ssf2a", RomFill::Forged);
    RomListingCache cache;
    {
        RomListings first({roms.path()}, cache);
        first.places("ssf2");
        first.places("ssf2a");
        EXPECT_EQ(first.opened(), 2u);
    }
    RomListingCache kept = RomListingCache::decode(cache.encode());
    EXPECT_EQ(kept.encode(), cache.encode());
    {
        RomListings second({roms.path()}, kept);
        EXPECT_EQ(second.places("ssf2").front().entries.size(),
                  test::romSetFiles("ssf2", RomFill::Zeros).size());
        second.places("ssf2a");
        EXPECT_EQ(second.opened(), 0u) << "an unchanged start opens nothing";
    }
    // Copied in again, and a file of the folder set changed: each read again, alone.
    writeRomSet(roms / "ssf2.zip", "ssf2", RomFill::Zeros);
    writeFile(roms / "ssf2a" / ownFile("ssf2a", 0), "changed");
    RomListings third({roms.path()}, kept);
    EXPECT_NE(third.places("ssf2").front().entries.front().crc, findRomSet("ssf2")->files[0].crc)
        << "the zeros now there, not what was kept";
    EXPECT_EQ(third.places("ssf2a").front().entries.size(),
              test::romSetFiles("ssf2a", RomFill::Zeros).size());
    EXPECT_EQ(third.opened(), 2u);

    const std::string bytes = cache.encode();
    for (const std::string& damaged :
         {bytes.substr(0, bytes.size() - 1), "TARVENOR ROM LISTINGS 0" + bytes.substr(23),
          bytes + "x", std::string()}) {
        RomListingCache read = RomListingCache::decode(damaged);
        RomListings fresh({roms.path()}, read);
        fresh.places("ssf2");
        EXPECT_EQ(fresh.opened(), 1u) << "nothing of a damaged cache is trusted";
    }
}

// An archive crowded with entries that no set uses keeps only what a set could use: the cache of
// every other place still reads back, and the crowded set is judged from it as from the archive.
TEST(RomListingCache, ReadsBackWhateverOneArchiveHolds)
{
    TempDir roms;
    // More entries than a damaged cache may claim for one place.
    writeRomSet(roms / "ssf2.zip", "ssf2", RomFill::Forged, 12000);
    writeRomSet(roms / "qsound_hle.zip", "qsound_hle", RomFill::Forged);
    const RomPlace place = placeIn(roms.path().parent_path(), true, {roms.path()});
    RomListingCache cache;
    RomListings first({roms.path()}, cache);
    const RomMark listed = markOf(markGames(place, first), "ssf2");
    EXPECT_EQ(first.opened(), 2u);

    RomListingCache kept = RomListingCache::decode(cache.encode());
    RomListings second({roms.path()}, kept);
    const RomMark fromCache = markOf(markGames(place, second), "ssf2");
    EXPECT_EQ(second.opened(), 0u) << "nothing opened again: the cache read back";
    EXPECT_EQ(fromCache.text, listed.text);
    EXPECT_TRUE(fromCache.found) << fromCache.text;
    EXPECT_LE(second.places("ssf2").front().entries.size(),
              test::romSetFiles("ssf2", RomFill::Zeros).size())
        << "only what a set could use is kept";

    // Read through, it is judged by its data as before.
    for (const FoundSet& set : second.notReadThrough())
        EXPECT_TRUE(readThroughInto(kept, set));
    RomListingCache read = RomListingCache::decode(kept.encode());
    RomListings third({roms.path()}, read);
    const RomMark damaged = markOf(markGames(place, third), "ssf2");
    EXPECT_TRUE(damaged.text.starts_with("ROM set damaged")) << damaged.text;
    EXPECT_EQ(third.opened(), 0u);
}

// A store takes a lock beside the cache, and gives up on one that another keeps rather than wait
// on it; where no lock can be had at all, it stores unlocked, for a cache never stored would cost
// every scan.
TEST(RomListingCache, AStoreNeverWaitsLongAndNeverNeedsALock)
{
    TempDir roms;
    TempDir state;
    writeRomSet(roms / "ssf2.zip", "ssf2", RomFill::Forged);
    const std::filesystem::path file = state / "rom-listings";
    const std::filesystem::path lock = state / "rom-listings.lock";
    RomListingCache scanned;
    RomListings listings({roms.path()}, scanned);
    listings.places("ssf2");
    // Another keeps the lock: a lock of an open file of its own.
    const int other = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    storeRomListingCache(file, scanned);
    EXPECT_FALSE(std::filesystem::exists(file)) << "stored over a lock another keeps";
    ::close(other);

    std::filesystem::remove(lock);
    std::filesystem::create_directory(lock);
    storeRomListingCache(file, scanned);
    RomListingCache kept = loadRomListingCache(file);
    RomListings again({roms.path()}, kept);
    EXPECT_EQ(again.places("ssf2").size(), 1u);
    EXPECT_EQ(again.opened(), 0u) << "not stored where no lock can be had";
}

// Scanners overlap: a new look starts while the deep check is still storing what it read. Neither
// store undoes the other's, so each set the check has read stays read.
TEST(RomListingCache, EachStoreKeepsWhatOtherScannersStored)
{
    TempDir roms;
    TempDir state;
    writeRomSet(roms / "ssf2.zip", "ssf2", RomFill::Forged);
    writeRomSet(roms / "qsound_hle.zip", "qsound_hle", RomFill::Forged);
    const std::filesystem::path file = state / "rom-listings";
    RomListingCache look = loadRomListingCache(file); // a new look, started before any store
    {
        RomListingCache scanned = loadRomListingCache(file);
        RomListings listings({roms.path()}, scanned);
        listings.places("ssf2");
        listings.places("qsound_hle");
        storeRomListingCache(file, scanned);
    }
    RomListingCache deep = loadRomListingCache(file);
    RomListings pending({roms.path()}, deep);
    pending.places("ssf2");
    pending.places("qsound_hle");
    const std::vector<FoundSet> sets = pending.notReadThrough();
    ASSERT_EQ(sets.size(), 2u);
    // The check reads one set and stores it, and is ended there by a new look.
    ASSERT_TRUE(readThroughInto(deep, sets[0]));
    storeRomListingCache(file, deep);
    // The look lists the sets anew, and a set copied in, and stores after the check's store.
    writeRomSet(roms / "xmcota.zip", "xmcota", RomFill::Forged);
    RomListings found({roms.path()}, look);
    found.places("xmcota");
    found.places("ssf2");
    found.places("qsound_hle");
    ASSERT_EQ(found.opened(), 3u);
    storeRomListingCache(file, look);

    // The next check has the other two sets to read, and no more.
    RomListingCache next = loadRomListingCache(file);
    RomListings again({roms.path()}, next);
    for (const std::string_view set : {"ssf2", "qsound_hle", "xmcota"})
        EXPECT_EQ(again.places(set).size(), 1u) << set;
    EXPECT_EQ(again.opened(), 0u) << "every place kept";
    std::vector<std::filesystem::path> unread;
    for (const FoundSet& set : again.notReadThrough())
        unread.push_back(set.where);
    EXPECT_EQ(unread, (std::vector<std::filesystem::path>{sets[1].where, roms / "xmcota.zip"}))
        << "what the check read stays read";
    // Its stores, after the look's, keep what the look found.
    for (const FoundSet& set : again.notReadThrough()) {
        ASSERT_TRUE(readThroughInto(next, set));
        storeRomListingCache(file, next);
    }
    RomListingCache last = loadRomListingCache(file);
    RomListings done({roms.path()}, last);
    for (const std::string_view set : {"ssf2", "qsound_hle", "xmcota"})
        done.places(set);
    EXPECT_TRUE(done.notReadThrough().empty());
    EXPECT_EQ(done.opened(), 0u);
}

// The deep check holds one entry at a time, never an archive's whole directory: a million-entry
// archive costs it no more memory than a small one. Run with a data limit far below what it
// would take to hold such an archive's listing.
TEST(RomDeepCheck, ItsMemoryIsBoundedWhateverAnArchiveHolds)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory is far beyond any data limit";
#endif
    TempDir program;
    TempDir home;
    writeFile(program / "cps2mame-mame", "#!/bin/sh\n");
    ::chmod((program / "cps2mame-mame").c_str(), 0755);
    std::filesystem::create_symlink("cps2mame-mame", program / "cps2mame.exe");
    std::filesystem::create_symlink(std::filesystem::path(TARVENOR_SOURCE_DIR) / "lang",
                                    program / "lang");
    writeRomSet(program / "roms" / "ssf2.zip", "ssf2", RomFill::Forged, 400000);
    writeRomSet(program / "roms" / "qsound_hle.zip", "qsound_hle", RomFill::Forged);
    const std::vector<std::string> env = {"HOME=" + home.path().string(),
                                          "XDG_STATE_HOME=" + (home / "state").string()};
    std::string said;
    // The look that comes first, without a bound: it lists the archive, as the launcher's does.
    ASSERT_EQ(test::runProgram({TARVENOR_ROM_SCANNER, program.path().string(), "english.dat"}, env,
                               {}, {}, &said),
              0);
    EXPECT_NE(said.find("ROM set good: roms/ssf2.zip"), std::string::npos);
    constexpr int kMostDataKib = 64 * 1024;
    const int status = test::runProgram(
        {"/bin/sh", "-c", "ulimit -d " + std::to_string(kMostDataKib) + " && exec \"$0\" \"$@\"",
         TARVENOR_ROM_SCANNER, "--deep", program.path().string(), "english.dat"},
        env, {}, {}, &said);
    EXPECT_EQ(status, 0) << said.substr(0, 2000);
    EXPECT_NE(said.find("ROM set damaged: the game will start but will not play right "
                        "(roms/ssf2.zip, roms/qsound_hle.zip: "),
              std::string::npos)
        << said.substr(0, 2000);
    // Read through, not given up on: a check that could not open the archive calls it damaged
    // too, but keeps no SHA1 of its data.
    const std::filesystem::path zip = program / "roms" / "ssf2.zip";
    const RomListingCache kept = loadRomListingCache(home / "state" / "tarvenor" / "rom-listings");
    const FoundSet* read = kept.find(zip, contentPrint(zip, false));
    ASSERT_NE(read, nullptr);
    ASSERT_FALSE(read->entries.empty());
    for (const FoundEntry& entry : read->entries)
        EXPECT_EQ(entry.sha1.size(), 40u) << entry.name << " " << entry.sha1;
}

// The scanner's reports carry any text and path, one after another, and the launcher takes
// nothing else for one.
TEST(RomScanReport, CarriesAnyTextAndRefusesAnythingElse)
{
    RomScan scan;
    scan.place = {"/games/cps2mame.exe",
                  true,
                  {"/games/roms\nsecond line", "/srv/roms"},
                  "/home/ann/.mame/mame.ini",
                  std::string("print\twith\0tab", 14)};
    scan.scanned = true;
    scan.notReadThrough = 3;
    scan.opened = 2;
    scan.marks = RomMarks{{{true, "good: roms/ssf2.zip"}, {false, "missing:\n3 files", true}, {}},
                          {"/games/roms/ssf2.zip"}};
    const std::string report = encodeRomScan(scan);
    const std::optional<RomScan> back = decodeRomScan(report);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->place.emulator, scan.place.emulator);
    EXPECT_TRUE(back->place.mame);
    EXPECT_EQ(back->place.folders, scan.place.folders);
    EXPECT_EQ(back->place.mameIni, scan.place.mameIni);
    EXPECT_EQ(back->place.print, scan.place.print);
    EXPECT_TRUE(back->scanned);
    EXPECT_EQ(back->notReadThrough, 3u);
    EXPECT_EQ(back->opened, 2u);
    ASSERT_TRUE(back->marks.has_value());
    ASSERT_EQ(back->marks->games.size(), 3u);
    EXPECT_FALSE(back->marks->games[1].found);
    EXPECT_EQ(back->marks->games[1].text, "missing:\n3 files");
    EXPECT_TRUE(back->marks->games[1].stops);
    EXPECT_FALSE(back->marks->games[0].stops);
    EXPECT_EQ(back->marks->sources, scan.marks->sources);

    RomScan unchanged;
    unchanged.place.print = "same";
    EXPECT_FALSE(decodeRomScan(encodeRomScan(unchanged))->marks.has_value());

    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string header = "TARVENOR ROM SCAN 3\n";
    const Case damaged[] = {
        {"nothing", ""},
        {"cut short", report.substr(0, report.size() - 3)},
        {"more than a report", report + "1\nx"},
        {"another header", "TARVENOR ROM SCAN 2" + report.substr(19)},
        {"a length past the end", header + "99999999999\nx"},
        {"a length spelt with a leading zero", header + "01\nx"},
        {"a count beyond reason", header + "0\n1\n0\n1\n9\n999999999"},
        {"a flag beyond any number", header + "0\n20\n19111111111111111111" + "1\n0"},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodeRomScan(c.bytes).has_value());
    }

    // Reports one after another, as they come: a piece at a time, then whole.
    std::string stream = framedRomScan(scan) + framedRomScan(unchanged);
    const std::string all = stream;
    std::string pending;
    std::vector<RomScan> taken;
    for (const char byte : all) {
        pending += byte;
        for (FrameTaken frame = takeRomScanFrame(pending); frame.complete;
             frame = takeRomScanFrame(pending)) {
            ASSERT_TRUE(frame.scan.has_value());
            taken.push_back(*frame.scan);
        }
        ASSERT_FALSE(takeRomScanFrame(pending).failed);
    }
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].place.folders, scan.place.folders);
    EXPECT_EQ(taken[1].place.print, "same");
    EXPECT_TRUE(pending.empty());
    for (std::string broken : {std::string("x\n"), std::string(30, '7'), std::string("07\n")})
        EXPECT_TRUE(takeRomScanFrame(broken).failed) << broken;
}

// What the scanner says between its reports comes through as it was said, in order with them.
TEST(RomScanReport, ProgressComesBetweenTheReports)
{
    ScanProgress place{ScanProgress::Kind::Place, {}, {}, {}};
    place.place = {"/games/cps2mame.exe", true, {"/games/roms\nsecond"}, "/ini", "print"};
    const ScanProgress opening{ScanProgress::Kind::Opening, {}, "/games/roms/ss\nf2.zip", "1/2/3"};
    const ScanProgress done{ScanProgress::Kind::Done, {}, {}, {}};
    RomScan scan;
    scan.place.print = "a report";
    std::string stream = framedScanProgress(place) + framedScanProgress(opening)
                         + framedRomScan(scan) + framedScanProgress(done);
    std::vector<std::string> heard;
    for (FrameTaken frame = takeRomScanFrame(stream); frame.complete;
         frame = takeRomScanFrame(stream)) {
        if (frame.scan)
            heard.push_back("report " + frame.scan->place.print);
        else if (frame.progress && frame.progress->kind == ScanProgress::Kind::Place)
            heard.push_back("place " + frame.progress->place.folders.at(0).string() + " "
                            + frame.progress->place.print);
        else if (frame.progress && frame.progress->kind == ScanProgress::Kind::Opening)
            heard.push_back("opening " + frame.progress->where.string() + " "
                            + frame.progress->print);
        else if (frame.progress)
            heard.push_back("done");
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"place /games/roms\nsecond print",
                                               "opening /games/roms/ss\nf2.zip 1/2/3",
                                               "report a report", "done"}));
    EXPECT_TRUE(stream.empty());
    // A progress that is damaged, or of a kind not known, is neither.
    for (std::string broken : {std::string("30\nTARVENOR ROM SCAN PROGRESS 1\n1\n3"),
                               std::string("31\nTARVENOR ROM SCAN PROGRESS 1\n1\n9\n")}) {
        const FrameTaken frame = takeRomScanFrame(broken);
        EXPECT_TRUE(frame.complete);
        EXPECT_FALSE(frame.scan || frame.progress);
    }
}

// A place that ended the scanner twice is named in the marks of every title that needs it, and
// is not opened again while it is as it was; what was listed of it before still counts.
TEST(RomMarks, APlaceLeftOutIsNamedAndNotOpenedAgain)
{
    TempDir program;
    const std::filesystem::path ssf2 = program / "roms" / "ssf2.zip";
    writeRomSet(ssf2, "ssf2", RomFill::Forged);
    writeRomSet(program / "roms" / "qsound_hle.zip", "qsound_hle", RomFill::Forged);
    const RomPlace place = placeIn(program.path(), true);
    const std::string leftOutText = "roms/ssf2.zip was not checked: the ROM check ended twice "
                                    "while reading it. It is checked again once it changes.";
    struct Case {
        const char* name;
        bool listedBefore;
        bool changedSince;
    };
    for (const Case& c : {Case{"never listed", false, false}, Case{"listed before", true, false},
                          Case{"changed since", false, true}}) {
        SCOPED_TRACE(c.name);
        RomListingCache cache;
        if (c.listedBefore) {
            RomListings first({program / "roms"}, cache);
            markGames(place, first);
        }
        std::vector<std::filesystem::path> opened;
        ListingGuard guard;
        guard.leftOut = {{ssf2, c.changedSince ? "another print" : contentPrint(ssf2, false)}};
        guard.opening = [&](const std::filesystem::path& where, const std::string&) {
            opened.push_back(where);
        };
        RomListings listings({program / "roms"}, cache, guard);
        const auto marks = markGames(place, listings);
        const RomMark mark = markOf(marks, "ssf2");
        const bool named = mark.text.find(leftOutText) == 0;
        EXPECT_EQ(named, !c.changedSince) << mark.text;
        EXPECT_EQ(std::count(opened.begin(), opened.end(), ssf2), c.changedSince ? 1 : 0);
        if (c.changedSince)
            continue;
        EXPECT_TRUE(markOf(marks, "ssf2a").text.find(leftOutText) == 0)
            << "a clone needs its parent's place";
        if (c.listedBefore) {
            EXPECT_TRUE(mark.found) << "what was listed holds";
            EXPECT_NE(mark.text.find("; ROM set good: roms/ssf2.zip"), std::string::npos)
                << mark.text;
        } else {
            EXPECT_FALSE(mark.found);
            EXPECT_FALSE(mark.stops) << "nothing is known of it: MAME finds out";
            EXPECT_EQ(mark.text, leftOutText);
        }
        for (const FoundSet& pending : listings.notReadThrough())
            EXPECT_NE(pending.where, ssf2) << "the deep check does not read it";
    }
}
