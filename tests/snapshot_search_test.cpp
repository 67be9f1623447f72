/*
 * Tests for finding a game's preview picture, each building real files and packs under a TempDir
 * and comparing results with hand-written expectations, mostly through tables of cases under
 * SCOPED_TRACE. snapshotSetNames turns a catalogue token into the set names to look for, and
 * snapshotCandidates walks SnapshotPlaces' folders and their packs for those names through a
 * SnapshotPackIndex. snapshotPlacesFor derives the folders from a RomPlace and the home's
 * mame.ini. The pack index keeps each pack's listing in a cache file keyed so that an unchanged
 * pack is not read again. describePreview and the framed snapshot records cover what the launcher
 * shows and what it receives from the reader's pipe.
 */
#include "core/previews/preview_origin.h"
#include "core/previews/snapshot_pack_index.h"
#include "core/previews/snapshot_places.h"
#include "core/previews/snapshot_report.h"
#include "core/previews/snapshot_search.h"
#include "core/roms/field_codec.h"
#include "platform/pictures/picture_pack.h"
#include "rom_archive_writer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvenor;

namespace {

/// The candidates' paths relative to root, as the player would find them.
std::vector<std::string> relative(const std::vector<SnapshotPicture>& pictures,
                                  const std::filesystem::path& root)
{
    // lexically_relative works on the path text alone, so a picture inside a pack comes out as the
    // pack's path followed by its name inside, as in snap.zip/ssf2/0002.png.
    std::vector<std::string> out;
    for (const SnapshotPicture& picture : pictures)
        out.push_back(picture.where().lexically_relative(root).string());
    return out;
}

} // namespace

// Where a title's picture is looked for, on real folders and packs: the newest numbered picture
// of the set, then <set>.png, in each folder and then its packs, then the same for the parent.
TEST(SnapshotCandidates, TakeTheNewestPictureOfTheSetThenItsParentBestFirst)
{
    // The token keeps its trailing blank, as the catalogue gives it; mame switches which names
    // snapshotSetNames produces, and expected lists candidates best first.
    struct Case {
        const char* name;
        std::string token;
        bool mame;
        std::vector<std::string> folders; // snapshot folders, relative to the root
        std::vector<std::string> files;   // files made, relative to the root
        std::vector<std::pair<std::string, std::vector<std::string>>> packs;
        std::vector<std::string> expected;
    };
    // In the first case 0003.png comes before 0000.png, 0002.txt and x1.png are not pictures of
    // the set, ssf2a/0009.png belongs to another set, and <set>.png comes last; in the second, 10
    // outranks 0009 because the numbers are compared, not the names.
    const std::vector<Case> cases{
        {"the newest of a set's folder first, then <set>.png",
         "ssf2 ",
         true,
         {"snap"},
         {"snap/ssf2/0000.png", "snap/ssf2/0003.png", "snap/ssf2/0002.txt", "snap/ssf2/x1.png",
          "snap/ssf2.png", "snap/ssf2a/0009.png"},
         {},
         {"snap/ssf2/0003.png", "snap/ssf2/0000.png", "snap/ssf2.png"}},
        {"numbers, not names, decide",
         "ssf2 ",
         true,
         {"snap"},
         {"snap/ssf2/0009.png", "snap/ssf2/10.png"},
         {},
         {"snap/ssf2/10.png", "snap/ssf2/0009.png"}},
        {"<set>.png alone", "ssf2 ", true, {"snap"}, {"snap/ssf2.png"}, {}, {"snap/ssf2.png"}},
        {"JPEG and GIF too",
         "ssf2 ",
         true,
         {"snap"},
         {"snap/ssf2/0001.jpg", "snap/ssf2.gif"},
         {},
         {"snap/ssf2/0001.jpg", "snap/ssf2.gif"}},
        {"a zip pack",
         "ssf2 ",
         true,
         {"snap"},
         {},
         {{"snap.zip", {"ssf2/0001.png", "ssf2/0002.png", "ssf2a/0009.png", "ssf2/notes.txt"}}},
         {"snap.zip/ssf2/0002.png", "snap.zip/ssf2/0001.png"}},
        {"a 7z pack",
         "ssf2 ",
         true,
         {"snap"},
         {},
         {{"snap.7z", {"ssf2.png"}}},
         {"snap.7z/ssf2.png"}},
        {"the folder before its packs",
         "ssf2 ",
         true,
         {"snap"},
         {"snap/ssf2/0000.png"},
         {{"snap.zip", {"ssf2/0009.png"}}},
         {"snap/ssf2/0000.png", "snap.zip/ssf2/0009.png"}},
        {"a clone without pictures shows its parent's",
         "sfa3r1 ",
         true,
         {"snap"},
         {"snap/sfa3/0000.png"},
         {},
         {"snap/sfa3/0000.png"}},
        {"a clone's own first",
         "sfa3r1 ",
         true,
         {"snap"},
         {"snap/sfa3/0005.png", "snap/sfa3ur1.png"},
         {},
         {"snap/sfa3ur1.png", "snap/sfa3/0005.png"}},
        {"every folder in order",
         "ssf2 ",
         true,
         {"a", "b"},
         {"b/ssf2/0001.png", "a/ssf2.png"},
         {{"b.zip", {"ssf2.png"}}},
         {"a/ssf2.png", "b/ssf2/0001.png", "b.zip/ssf2.png"}},
        {"another emulator: the catalogue's token",
         "vampa ",
         false,
         {"snap"},
         {"snap/vampa.png", "snap/dstlka.png"},
         {},
         {"snap/vampa.png"}},
        {"MAME: its name for the set",
         "vampa ",
         true,
         {"snap"},
         {"snap/vampa.png", "snap/dstlka/0000.png"},
         {},
         {"snap/dstlka/0000.png"}},
        {"nothing there", "ssf2 ", true, {"snap"}, {"snap/other.png"}, {}, {}},
        {"no game chosen", "", true, {"snap"}, {"snap/.png"}, {}, {}},
    };
    // Each case gets its own root, so no file from one case is found by the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir root;
        for (const std::string& file : c.files)
            test::writeFile(root / file, "picture");
        for (const auto& [pack, names] : c.packs)
            test::writeRomArchive(root / pack, names);
        SnapshotPlaces places;
        places.mame = c.mame;
        for (const std::string& folder : c.folders)
            places.folders.push_back(root / folder);
        // The index gets an empty path here, unlike the cache file the index test below gives it.
        SnapshotPackIndex index({});
        // The set names are computed once and searched for in every folder in order, then in that
        // folder's packs, before the next folder.
        EXPECT_EQ(relative(snapshotCandidates(places, snapshotSetNames(c.token, c.mame), index),
                           root.path()),
                  c.expected);
    }
}

// Where the snapshot folders are: MAME's snapshot_directory from the mame.ini that the adapter
// reads, expanded as MAME does; snap beside any other emulator.
TEST(SnapshotPlaces, FollowTheEmulatorThatRunWouldStart)
{
    // An empty ini means no mame.ini is written at all, which is how MAME's default is reached.
    struct Case {
        const char* name;
        bool mame;
        std::string ini;                   // the home's mame.ini; none when empty
        std::vector<std::string> expected; // "~" for the home, "@" for the emulator's folder
    };
    // The first case shows $HOME and ${HOME} both expanded, ';' separating two folders and a
    // trailing slash dropped; the second that a later snapshot_directory line replaces an earlier
    // one, and that a relative folder is taken from the emulator's directory.
    const std::vector<Case> cases{
        {"MAME's folders, expanded",
         true,
         "rompath roms\nsnapshot_directory \"$HOME/shots;${HOME}/more/\"\n",
         {"~/shots", "~/more"}},
        {"the last line counts",
         true,
         "snapshot_directory one\nsnapshot_directory two\n",
         {"@/two"}},
        {"MAME's default", true, "rompath roms\n", {"@/snap"}},
        {"another emulator", false, "snapshot_directory $HOME/shots\n", {"@/snap"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir home;
        test::TempDir programDir;
        if (!c.ini.empty())
            test::writeFile(home / ".mame" / "mame.ini", c.ini);
        RomPlace place;
        // The emulator is a file in programDir, so "@" stands for the directory that holds it.
        place.emulator = programDir / "cps2mame.exe";
        place.mame = c.mame;
        // The home is passed in, so the TempDir stands for it and the test does not depend on the
        // real home.
        const SnapshotPlaces places = snapshotPlacesFor(place, home.path().c_str());
        EXPECT_EQ(places.mame, c.mame);
        std::vector<std::string> folders;
        for (const std::filesystem::path& folder : places.folders) {
            std::string text = folder.string();
            // Both prefixes are replaced with short marks, so expectations do not depend on the
            // random TempDir names.
            if (text.starts_with(home.path().string()))
                text = "~" + text.substr(home.path().string().size());
            if (text.starts_with(programDir.path().string()))
                text = "@" + text.substr(programDir.path().string().size());
            folders.push_back(text);
        }
        EXPECT_EQ(folders, c.expected);
    }
    // A RomPlace with no emulator yields no folders at all, whatever the home holds.
    EXPECT_TRUE(snapshotPlacesFor(RomPlace{}, "/home/x").folders.empty()) << "no emulator";
}

// A pack's directory is read once and kept: an unchanged pack is not read again, even by the
// next start; a changed one is.
TEST(SnapshotPackIndex, ReadsAPackOnceAndAgainOnlyWhenItChanged)
{
    test::TempDir dir;
    const std::filesystem::path pack = dir / "snap.zip";
    const std::filesystem::path cache = dir / "state" / "snapshot-packs";
    std::filesystem::create_directories(cache.parent_path());
    // The pack holds one picture and one text file; only the picture is expected from picturesIn.
    test::writeRomArchive(pack, std::vector<std::string>{"ssf2/0000.png", "ssf2/readme.txt"});
    {
        SnapshotPackIndex index(cache);
        EXPECT_EQ(index.picturesIn(pack), std::vector<std::string>{"ssf2/0000.png"});
        // store writes the listing to the cache file, so the next index built on the same path can
        // start from it.
        index.store();
    }
    // The same size and time, other bytes: only a read would notice.
    struct stat before {};
    // The size and times are saved so that the pack can be overwritten and made to look untouched.
    ASSERT_EQ(::stat(pack.c_str(), &before), 0);
    {
        const int fd = ::open(pack.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // The junk is exactly as long as the pack, so its size does not change either.
        const std::string junk(static_cast<std::size_t>(before.st_size), 'x');
        ASSERT_EQ(::write(fd, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
        ::close(fd);
        // Restoring both access and modification times leaves nothing that a stat would notice.
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, pack.c_str(), times, 0), 0);
    }
    {
        // The old listing comes back although the pack is now junk, which shows the index did not
        // read the pack again.
        SnapshotPackIndex index(cache);
        EXPECT_EQ(index.picturesIn(pack), std::vector<std::string>{"ssf2/0000.png"})
            << "kept from the last start";
    }
    {
        // UTIME_OMIT leaves the access time alone; moving the modification time 5 seconds later
        // marks the pack as changed, so it is read again and yields no pictures.
        const timespec later[2] = {{0, UTIME_OMIT}, {before.st_mtim.tv_sec + 5, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, pack.c_str(), later, 0), 0);
        SnapshotPackIndex index(cache);
        EXPECT_TRUE(index.picturesIn(pack).empty()) << "changed: read again, and broken";
    }
    // Looking for packs that are not there changes nothing, and writes nothing: the index is
    // written only when a pack was read.
    {
        // A separate cache path: with only an absent pack looked up, store must not even create
        // the file.
        SnapshotPackIndex index(dir / "state" / "untouched");
        EXPECT_TRUE(index.picturesIn(dir / "absent.zip").empty());
        index.store();
        EXPECT_FALSE(std::filesystem::exists(dir / "state" / "untouched"));
    }
    // A damaged index trusts nothing.
    test::writeFile(cache, "TARVENOR SNAPSHOT PACKS 1\n1\n");
    // The file ends with 1 and nothing after it; encode gives back a text ending in 0 instead, so
    // the damaged content is not kept.
    SnapshotPackIndex damaged(cache);
    EXPECT_EQ(damaged.encode(), "TARVENOR SNAPSHOT PACKS 1\n1\n0");
}

TEST(PicturePack, ReadsOneFileOfAZipOrA7z)
{
    // Both archive formats go through the same checks.
    for (const char* name : {"snap.zip", "snap.7z"}) {
        SCOPED_TRACE(name);
        test::TempDir dir;
        const std::filesystem::path pack = dir / name;
        test::writeRomArchive(pack, std::vector<std::pair<std::string, std::string>>{
                                        {"ssf2/0000.png", "first"}, {"ssf2/0001.png", "second"}});
        EXPECT_EQ(listPack(pack).names,
                  (std::vector<std::string>{"ssf2/0000.png", "ssf2/0001.png"}));
        // The last argument is a size limit: "second" is 6 bytes, within 100 but above 5, so the
        // same entry is read in one call and refused in the other.
        EXPECT_EQ(readPackFile(pack, "ssf2/0001.png", 100), "second");
        EXPECT_EQ(readPackFile(pack, "ssf2/0002.png", 100), std::nullopt);
        EXPECT_EQ(readPackFile(pack, "ssf2/0001.png", 5), std::nullopt) << "larger than most";
    }
    test::TempDir dir;
    // A FIFO has no writer here, so opening it for reading would block the test; listPack reports
    // it absent and readPackFile gives nothing.
    ASSERT_EQ(::mkfifo((dir / "snap.zip").c_str(), 0600), 0);
    EXPECT_FALSE(listPack(dir / "snap.zip").present) << "a FIFO is never opened";
    EXPECT_EQ(readPackFile(dir / "snap.zip", "ssf2.png", 100), std::nullopt);
    // A file that starts like a zip but is not one counts as present, lists no names and carries a
    // failure text.
    test::writeFile(dir / "broken.zip", "PK not really");
    const PackListing broken = listPack(dir / "broken.zip");
    EXPECT_TRUE(broken.present);
    EXPECT_TRUE(broken.names.empty());
    EXPECT_FALSE(broken.failure.empty());
}

// What the preview's tip says of where its picture came from, or where one would go.
TEST(DescribePreview, SaysWhereThePictureCameFromOrWouldGo)
{
    struct Case {
        const char* name;
        PreviewOrigin origin;
        std::string expected;
    };
    // Every origin shares the token and the launcher's own folder, so the cases differ only in
    // kind, shown path and the flags set after.
    auto origin = [](PreviewOrigin::Kind kind, std::string shown) {
        PreviewOrigin o;
        o.kind = kind;
        o.token = "ssf2 ";
        o.shown = std::move(shown);
        o.ownDir = "/home/ann/tarvenor/snaps";
        return o;
    };
    // searched and mame together add the F12 hint naming MAME's snapshot folder; searchedOther
    // instead names the snapshot file to put in the other emulator's folder.
    PreviewOrigin searchedMame = origin(PreviewOrigin::Kind::TestCard, "");
    searchedMame.searched = true;
    searchedMame.mame = true;
    searchedMame.snapshotFolder = "/home/ann/.mame/snap";
    PreviewOrigin searchedOther = searchedMame;
    searchedOther.mame = false;
    searchedOther.snapshotFolder = "/opt/emu/snap";
    PreviewOrigin withoutBlank = origin(PreviewOrigin::Kind::TestCard, "");
    withoutBlank.withoutBlank = true;
    PreviewOrigin snapshotWithoutBlank =
        origin(PreviewOrigin::Kind::Snapshot, "/home/ann/.mame/snap/ssf2/0003.png");
    snapshotWithoutBlank.withoutBlank = true;
    // The token's trailing blank is kept in the file name, and the text explains it.
    const std::string none = "No picture of this game yet. Your own goes in ~/tarvenor/snaps/ssf2 "
                             ".gif: the game's name, one blank, then .gif.";
    // The snapshot outside the home shares the home's prefix but not its trailing slash, so it is
    // not shortened to "~"; this is why the home is passed with a slash below.
    const std::vector<Case> cases{
        {"nothing", PreviewOrigin{}, ""},
        {"the launcher's own",
         origin(PreviewOrigin::Kind::Own, "/home/ann/tarvenor/snaps/ssf2 .gif"),
         "The launcher's preview picture: ~/tarvenor/snaps/ssf2 .gif"},
        {"a snapshot", origin(PreviewOrigin::Kind::Snapshot, "/home/ann/.mame/snap/ssf2/0003.png"),
         "Your snapshot: ~/.mame/snap/ssf2/0003.png"},
        {"a snapshot outside the home", origin(PreviewOrigin::Kind::Snapshot, "/home/annex/s.png"),
         "Your snapshot: /home/annex/s.png"},
        {"the test card, before the search", origin(PreviewOrigin::Kind::TestCard, ""), none},
        {"the test card through MAME", searchedMame,
         none
             + "\nOr press F12 while the game runs in MAME: MAME keeps the snapshot in "
               "~/.mame/snap, and it shows here."},
        {"the test card for another emulator", searchedOther,
         none + "\nOr put a snapshot of the game, ssf2.png, in /opt/emu/snap, and it shows here."},
        {"ssf2.gif without the blank", withoutBlank,
         none
             + "\n~/tarvenor/snaps/ssf2.gif is there, but without the blank before .gif it is no "
               "game's preview: rename it to ssf2 .gif."},
        // A snapshot shows in its place: the player is told why their picture does not.
        {"a snapshot, and ssf2.gif without the blank", snapshotWithoutBlank,
         "Your snapshot: ~/.mame/snap/ssf2/0003.png\n~/tarvenor/snaps/ssf2.gif is there, but "
         "without the blank before .gif it is no game's preview: rename it to ssf2 .gif."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describePreview(c.origin, Wording(), "/home/ann/"), c.expected);
    }
    test::TempDir dir;
    // pictureWithoutBlank looks for the token's name without its trailing blank plus .gif; an
    // empty token gives false even with ssf2.gif present.
    EXPECT_FALSE(pictureWithoutBlank(dir.path(), "ssf2 "));
    test::writeFile(dir / "ssf2.gif", "GIF");
    EXPECT_TRUE(pictureWithoutBlank(dir.path(), "ssf2 "));
    EXPECT_FALSE(pictureWithoutBlank(dir.path(), ""));
}

// The snapshot reader's records, as the launcher takes them off its pipe: any path and any bytes
// come back as they were written, and anything else is no record.
TEST(SnapshotReport, RecordsComeBackAsWrittenAndAnythingElseIsNone)
{
    // The folder holds a blank and a line break, so the framing must carry any byte of a path.
    const SnapshotHead head{true, "/home/p/snap dir\nodd", true};
    // The length is given explicitly so that the NUL inside the PNG bytes is kept.
    const SnapshotBytes picture{"/p/snap.zip/ssf2/0003.png", std::string("\x89PNG\0\n12\n", 10)};
    std::string stream = framedSnapshotRecord(head) + framedSnapshotRecord(picture);
    stream += framedSnapshotRecord(SnapshotHead{});

    // takeField removes each complete field from the front of the stream, which is why the stream
    // is empty after the third.
    FieldTaken taken = takeField(stream);
    ASSERT_TRUE(taken.complete);
    const std::optional<SnapshotRecord> first = decodeSnapshotRecord(taken.field);
    ASSERT_TRUE(first && std::holds_alternative<SnapshotHead>(*first));
    EXPECT_TRUE(std::get<SnapshotHead>(*first).mame);
    EXPECT_EQ(std::get<SnapshotHead>(*first).snapshotFolder, head.snapshotFolder);
    EXPECT_TRUE(std::get<SnapshotHead>(*first).withoutBlank);

    taken = takeField(stream);
    ASSERT_TRUE(taken.complete);
    const std::optional<SnapshotRecord> second = decodeSnapshotRecord(taken.field);
    ASSERT_TRUE(second && std::holds_alternative<SnapshotBytes>(*second));
    EXPECT_EQ(std::get<SnapshotBytes>(*second).where, picture.where);
    EXPECT_EQ(std::get<SnapshotBytes>(*second).bytes, picture.bytes);

    // A record cut short has not all come yet.
    std::string cut = stream.substr(0, stream.size() - 1);
    EXPECT_FALSE(takeField(cut).complete);
    EXPECT_FALSE(takeField(cut).failed);
    taken = takeField(stream);
    ASSERT_TRUE(taken.complete);
    const std::optional<SnapshotRecord> third = decodeSnapshotRecord(taken.field);
    ASSERT_TRUE(third && std::holds_alternative<SnapshotHead>(*third));
    EXPECT_FALSE(std::get<SnapshotHead>(*third).mame);
    EXPECT_TRUE(stream.empty());

    // Each entry is malformed framing or an unknown record kind, and decodes to no record.
    const char* const junk[] = {
        "",                        // nothing
        "4\nhead1\n1",             // the head cut short
        "4\nhead1\n21\n/1\n1",     // mame beyond 1
        "4\nhead1\n11\n/1\n11\nx", // a field after the head
        "7\npicture1\n/",          // a picture without its bytes
        "5\nmovie1\n/0\n",         // no record of the reader's
    };
    for (const char* bytes : junk)
        EXPECT_FALSE(decodeSnapshotRecord(bytes).has_value()) << bytes;
    // 23 digits and no more is refused as failed, not awaited as incomplete.
    std::string notAField = "12345678901234567890123";
    EXPECT_TRUE(takeField(notAField).failed);
}
