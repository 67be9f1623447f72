// Which games can play: the ROM sets in a roms folder made at test time, archives of empty files
// with the names MAME 0.251 lists, in every layout players keep them.
#include "core/catalogue.h"
#include "core/rom_marks.h"
#include "core/rom_scan_report.h"
#include "core/rom_sets.h"
#include "rom_archive_writer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <functional>
#include <sys/stat.h>

using namespace tarvenor;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;
using tarvenor::test::writeRomArchive;

namespace {

/// The files of set that it holds itself (merge empty), or all of them.
std::vector<std::string> filesOf(std::string_view set, bool ownOnly = false)
{
    std::vector<std::string> names;
    const RomSet* rom = findRomSet(set);
    EXPECT_NE(rom, nullptr) << set;
    for (const RomFile& file : rom ? rom->files : std::span<const RomFile>{}) {
        if (!ownOnly || file.merge.empty())
            names.emplace_back(file.name);
    }
    return names;
}

int rowOf(std::string_view token)
{
    for (const GameEntry& entry : kCatalogue) {
        if (entry.token == std::string(token) + " ")
            return entry.position;
    }
    ADD_FAILURE() << token;
    return 0;
}

} // namespace

TEST(RomMarks, EveryLayoutIsFoundAndWhatIsMissingIsNamed)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& roms)> lay;
        const char* game; ///< catalogue token
        bool found;
        std::string says;
    };
    const auto qsound = [](const std::filesystem::path& roms) {
        writeRomArchive(roms / "qsound_hle.zip", filesOf("qsound_hle"));
    };
    const Case cases[] = {
        {"a set that holds all its files",
         [&](const auto& roms) {
             writeRomArchive(roms / "ssf2.zip", filesOf("ssf2"));
             qsound(roms);
         },
         "ssf2", true, "ROM set found: roms/ssf2.zip"},
        {"the set under its MAME name",
         [&](const auto& roms) {
             writeRomArchive(roms / "mvscu.zip", filesOf("mvscu"));
             writeRomArchive(roms / "mvsc.zip", filesOf("mvsc"));
             qsound(roms);
         },
         "mvc", true, "ROM set found: roms/mvscu.zip, MAME's name for mvc"},
        {"a renamed set under neither name",
         [&](const auto& roms) {
             writeRomArchive(roms / "ssf2.zip", filesOf("ssf2"));
             qsound(roms);
         },
         "mvc", false,
         "ROM set mvc not found in roms/: neither roms/mvc.zip nor roms/mvscu.zip, MAME's name for "
         "mvc"},
        {"a split clone beside its parent",
         [&](const auto& roms) {
             writeRomArchive(roms / "ssf2a.zip", filesOf("ssf2a", true));
             writeRomArchive(roms / "ssf2.zip", filesOf("ssf2"));
             qsound(roms);
         },
         "ssf2a", true, "roms/ssf2a.zip, with its parent set in roms/ssf2.zip"},
        {"a split clone without its parent",
         [&](const auto& roms) {
             writeRomArchive(roms / "ssf2a.zip", filesOf("ssf2a", true));
             qsound(roms);
         },
         "ssf2a", false, ", ...); its parent set ssf2 would hold them"},
        {"a split clone whose shared files carry the parent's names",
         [&](const auto& roms) {
             writeRomArchive(roms / "19xxj.zip", filesOf("19xxj", true));
             writeRomArchive(roms / "19xx.zip", filesOf("19xx"));
             qsound(roms);
         },
         "19xxj", true, "ROM set found: roms/19xxj.zip, with its parent set in roms/19xx.zip"},
        {"a non-merged set that holds its device's files",
         [&](const auto& roms) {
             std::vector<std::string> files = filesOf("ssf2");
             for (const std::string& file : filesOf("qsound_hle"))
                 files.push_back(file);
             writeRomArchive(roms / "ssf2.zip", files);
         },
         "ssf2", true, "ROM set found: roms/ssf2.zip"},
        {"a zip and a 7z of one set: the zip is the one read",
         [&](const auto& roms) {
             writeRomArchive(roms / "ssf2.zip", filesOf("ssf2"));
             writeRomArchive(roms / "ssf2.7z", {filesOf("ssf2").front()});
             qsound(roms);
         },
         "ssf2", true, "ROM set found: roms/ssf2.zip"},
        {"upper-case names in an archive",
         [&](const auto& roms) {
             std::vector<std::string> files = filesOf("ssf2");
             for (std::string& file : files)
                 std::transform(file.begin(), file.end(), file.begin(), ::toupper);
             writeRomArchive(roms / "ssf2.zip", files);
             qsound(roms);
         },
         "ssf2", true, "ROM set found: roms/ssf2.zip"},
        {"upper-case names in a folder",
         [&](const auto& roms) {
             for (std::string file : filesOf("ssf2")) {
                 std::transform(file.begin(), file.end(), file.begin(), ::toupper);
                 writeFile(roms / "ssf2" / file, "");
             }
             qsound(roms);
         },
         "ssf2", true, "ROM set found: roms/ssf2"},
        {"a clone merged into its parent's archive",
         [&](const auto& roms) {
             std::vector<std::string> merged = filesOf("ssf2");
             for (const std::string& file : filesOf("ssf2a", true))
                 merged.push_back("ssf2a/" + file);
             writeRomArchive(roms / "ssf2.zip", merged);
             qsound(roms);
         },
         "ssf2a", true, "roms/ssf2.zip (merged)"},
        {"the QSound set missing",
         [&](const auto& roms) { writeRomArchive(roms / "ssf2.zip", filesOf("ssf2")); }, "ssf2",
         false, "the QSound set qsound_hle is missing"},
        {"the QSound set's archive without its file, named once",
         [&](const auto& roms) {
             writeRomArchive(roms / "ssf2.zip", filesOf("ssf2"));
             writeRomArchive(roms / "qsound_hle.zip", {"readme.txt"});
         },
         "ssf2", false, "1 file missing from roms/qsound_hle.zip (dl-1425.bin)"},
        {"one file missing",
         [&](const auto& roms) {
             std::vector<std::string> files = filesOf("ssf2");
             files.pop_back();
             writeRomArchive(roms / "ssf2.zip", files);
             qsound(roms);
         },
         "ssf2", false, "1 file missing from roms/ssf2.zip (" + filesOf("ssf2").back() + ")"},
        {"a 7z archive",
         [&](const auto& roms) {
             writeRomArchive(roms / "ssf2.7z", filesOf("ssf2"));
             qsound(roms);
         },
         "ssf2", true, "roms/ssf2.7z"},
        {"a folder",
         [&](const auto& roms) {
             for (const std::string& file : filesOf("ssf2"))
                 writeFile(roms / "ssf2" / file, "");
             qsound(roms);
         },
         "ssf2", true, "roms/ssf2"},
        {"a broken archive",
         [&](const auto& roms) {
             writeFile(roms / "ssf2.zip", "PK\x03\x04 this is not a whole zip");
             qsound(roms);
         },
         "ssf2", false, "roms/ssf2.zip cannot be read"},
        {"a FIFO in an archive's place",
         [&](const auto& roms) {
             std::filesystem::create_directories(roms);
             ::mkfifo((roms / "ssf2.zip").c_str(), 0644);
             qsound(roms);
         },
         "ssf2", false, "not a regular file"},
        {"a set not there beside one that is",
         [&](const auto& roms) {
             writeRomArchive(roms / "ssf2.zip", filesOf("ssf2"));
             qsound(roms);
         },
         "ddtod", false, "ROM set ddtod not found in roms/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path roms = dir / "roms";
        c.lay(roms);
        const std::optional<RomMarks> marks = markGames(roms);
        // A row that finds no marks fails alone: the rows after it still run.
        if (!marks || marks->games.size() != kCatalogueSize) {
            ADD_FAILURE() << (marks ? "marks for the wrong number of games" : "no marks");
            continue;
        }
        const RomMark& mark = marks->games[static_cast<std::size_t>(rowOf(c.game))];
        EXPECT_EQ(mark.found, c.found) << mark.text;
        EXPECT_NE(mark.text.find(c.says), std::string::npos) << mark.text;
    }
}

TEST(RomMarks, NoMarksWithoutARomsFolderOfCatalogueSets)
{
    TempDir dir;
    EXPECT_FALSE(markGames(dir / "roms").has_value()) << "no roms folder";
    writeFile(dir / "roms" / "readme.txt", "my other games");
    writeRomArchive(dir / "roms" / "pacman.zip", {"pacman.6e"});
    EXPECT_FALSE(markGames(dir / "roms").has_value()) << "no set of any catalogue game";
    EXPECT_FALSE(markGames({}).has_value()) << "no emulator found";
}

TEST(RomMarks, TheRomsFolderIsTheOneBesideTheEmulatorThatRunWouldStart)
{
    TempDir program;
    TempDir onPath;
    writeFile(onPath / "cps2mame.exe", "#!/bin/sh\n");
    ::chmod((onPath / "cps2mame.exe").c_str(), 0755);
    EXPECT_EQ(romFolderFor(program.path(), onPath.path().c_str()), onPath / "roms");
    writeFile(program / "cps2mame.exe", "#!/bin/sh\n");
    ::chmod((program / "cps2mame.exe").c_str(), 0755);
    EXPECT_EQ(romFolderFor(program.path(), onPath.path().c_str()), program / "roms");
    std::filesystem::remove(program / "cps2mame.exe");
    EXPECT_EQ(romFolderFor(program.path(), ""), std::filesystem::path());
}

// The scanner's report carries any text and path, and the launcher takes nothing else for one.
TEST(RomScanReport, CarriesAnyTextAndRefusesAnythingElse)
{
    RomScan scan;
    scan.place = {"/games/roms\nsecond line", std::string("print\twith\0tab", 14)};
    scan.scanned = true;
    scan.marks = RomMarks{{{true, "found in roms/ssf2.zip"}, {false, "missing:\n3 files"}, {}},
                          {"/games/roms/ssf2.zip"}};
    const std::string report = encodeRomScan(scan);
    const std::optional<RomScan> back = decodeRomScan(report);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->place.roms, scan.place.roms);
    EXPECT_EQ(back->place.print, scan.place.print);
    EXPECT_TRUE(back->scanned);
    ASSERT_TRUE(back->marks.has_value());
    ASSERT_EQ(back->marks->games.size(), 3u);
    EXPECT_FALSE(back->marks->games[1].found);
    EXPECT_EQ(back->marks->games[1].text, "missing:\n3 files");
    EXPECT_EQ(back->marks->sources, scan.marks->sources);

    RomScan unchanged;
    unchanged.place.print = "same";
    EXPECT_FALSE(decodeRomScan(encodeRomScan(unchanged))->marks.has_value());

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case damaged[] = {
        {"nothing", ""},
        {"cut short", report.substr(0, report.size() - 3)},
        {"more than a report", report + "1\nx"},
        {"another header", "TARVENOR ROM SCAN 2" + report.substr(19)},
        {"a length past the end", "TARVENOR ROM SCAN 1\n99999999999\nx"},
        {"a length spelt with a leading zero", "TARVENOR ROM SCAN 1\n01\nx"},
        {"a count beyond reason", "TARVENOR ROM SCAN 1\n0\n0\n1\n1\n1\n1\n9\n999999999"},
        {"a flag beyond any number", "TARVENOR ROM SCAN 1\n0\n0\n20\n19111111111111111111"
                                     "1\n0"},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodeRomScan(c.bytes).has_value());
    }
}
