// The launcher's verdict on a ROM set against `mame -verifyroms` of Debian's MAME 0.251, layout
// by layout. The files are made at test time from the table: zeros, or zeros whose last four
// bytes give the table's CRC-32.
#include "core/roms/rom_listings.h"
#include "core/roms/rom_verdict.h"
#include "rom_archive_writer.h"
#include "rom_fixture.h"
#include "run_program.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <unistd.h>

using namespace tarvenor;
using tarvenor::test::TempDir;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

/// The files of set's own (not shared with its parent), made to pass MAME's CRC check or, with
/// zeros, to fail it.
Files filesOf(std::string_view set, bool zeros = false)
{
    // The Forged fill matches MAME's CRC-32 but not the real data. That lets -verifyroms call the
    // set good while a SHA1 comparison at MAME's start does not.
    return tarvenor::test::romSetFiles(set, zeros ? tarvenor::test::RomFill::Zeros
                                                  : tarvenor::test::RomFill::Forged);
}

// Named after the set, as both MAME and the launcher look for a set's zip under its own name.
void zip(const std::filesystem::path& roms, std::string_view set, const Files& files)
{
    tarvenor::test::writeZip(roms / (std::string(set) + ".zip"), files);
}

// The common form both verdicts are turned into, so one comparison covers the summary and every
// file line in order.
struct Said {
    std::string summary;            ///< "good", "bad", "best available" or "not found"
    std::vector<std::string> lines; ///< "file NOT FOUND (ssf2)", "file INCORRECT CHECKSUM"...
};

using Folders = std::vector<std::filesystem::path>;

/// What `mame -verifyroms set` says with folders as its ROM path.
Said mameSays(const Folders& folders, const std::string& set)
{
    // Folders are joined with ';', MAME's rompath separator. The first folder also serves as the
    // working folder and holds the home.
    std::string rompath;
    for (const std::filesystem::path& folder : folders)
        rompath += (rompath.empty() ? "" : ";") + folder.string();
    std::string output;
    // The exit code is ignored and only the text is read. HOME points into the test's folder so
    // that no settings from the real home are read.
    tarvenor::test::runProgram({"/usr/games/mame", "-rompath", rompath, "-verifyroms", set},
                               {"HOME=" + (folders.front() / "home").string()}, {}, folders.front(),
                               &output);
    Said said;
    // Captures the file name, the problem, and an optional parenthesized set. For example, "ssf2a
    // : x.bin (4 bytes) - NOT FOUND (ssf2)" becomes "x.bin NOT FOUND (ssf2)".
    static const std::regex kLine(
        R"(^\S+\s*: (\S+) \(\d+ bytes\) - (NOT FOUND|INCORRECT CHECKSUM|INCORRECT LENGTH|NEEDS REDUMP|NO GOOD DUMP KNOWN)( \(\S+\))?)");
    // An optional bracketed set after the romset name is skipped; group 2 is the summary word.
    static const std::regex kSummary(R"(^romset \S+ (\[\S+\] )?is (good|bad|best available))");
    std::istringstream in(output);
    // File lines are tried first, then the summary, then MAME's message for a set it has no files
    // of.
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, kLine))
            said.lines.push_back(m[1].str() + " " + m[2].str() + m[3].str());
        else if (std::regex_search(line, m, kSummary))
            said.summary = m[2].str();
        else if (line.find("not found!") != std::string::npos)
            said.summary = "not found";
    }
    // The summary stays empty if no line matched; the test stops on that before comparing.
    return said;
}

/// The launcher's verdict in the same words; with readThrough, after the deep check.
Said launcherSays(const Folders& folders, const std::string& set, bool readThrough = false)
{
    // The places as the launcher finds them in the ROM folders, read afresh.
    RomListingCache cache;
    // The deep check: a first listing finds the set's and the QSound device set's places, reads
    // through the ones not yet read, and stores the results in the shared cache.
    if (readThrough) {
        RomListings first(folders, cache);
        first.places(set);
        first.places("qsound_hle");
        for (const FoundSet& place : first.notReadThrough())
            readThroughInto(cache, place);
    }
    // A second listing uses that cache. Without readThrough the cache is still empty, so only the
    // quick check applies.
    RomListings listings(folders, cache);
    // Returns references into listings, which lives until this function returns, past the
    // verdict's computation.
    const FoundSetLookup lookup = [&](std::string_view name) -> const std::vector<FoundSet>& {
        return listings.places(name);
    };
    // The set must be in the launcher's table; the result of findRomSet is used unchecked.
    const RomSetVerdict verdict = verifyRomSet(*findRomSet(set), lookup);
    // Indexed by RomSetState's enumerator value, so this order must follow the enum. "damaged" has
    // no MAME wording; only the deep check reaches it here.
    static const char* const kSummaries[] = {"good", "best available", "bad", "not found",
                                             "damaged"};
    Said said{kSummaries[static_cast<int>(verdict.state)], {}};
    if (verdict.state == RomSetState::NotFound)
        return said; // MAME names no file then
    for (const RomFileVerdict& file : verdict.files) {
        // Only these three file states produce a line; any other state is skipped.
        const char* kind = file.state == RomFileState::NotFound        ? "NOT FOUND"
                           : file.state == RomFileState::WrongChecksum ? "INCORRECT CHECKSUM"
                           : file.state == RomFileState::WrongLength   ? "INCORRECT LENGTH"
                                                                       : nullptr;
        if (kind == nullptr)
            continue;
        std::string line = std::string(file.file->name) + " " + kind;
        // A missing file shared with another set names that set in parentheses, in the form of
        // kLine's optional group.
        if (file.state == RomFileState::NotFound && !file.sharedWith.empty())
            line += " (" + std::string(file.sharedWith) + ")";
        said.lines.push_back(line);
    }
    return said;
}

// Goes through unsigned char because std::toupper needs a value representable as unsigned char, or
// EOF.
std::string upperCase(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

struct Layout {
    const char* name;
    const char* set;
    /// Lays out the sets in roms, and in more, MAME's second ROM folder.
    std::function<void(const std::filesystem::path& roms, const std::filesystem::path& more)> make;
};

} // namespace

TEST(RealMame, TheLaunchersVerdictIsMameVerifyromsOnEveryLayout)
{
    if (::access("/usr/games/mame", X_OK) != 0)
        GTEST_SKIP() << "mame is not installed (Debian package mame); scripts/check-mame.sh "
                        "installs it";
    // ssf2 needs the qsound_hle device set beside it; most layouts add it.
    const auto qsound = [](const auto& roms) { zip(roms, "qsound_hle", filesOf("qsound_hle")); };
    const Layout layouts[] = {
        {"good, by CRC-forged files", "ssf2",
         [&](const auto& roms, const auto&) {
             zip(roms, "ssf2", filesOf("ssf2"));
             qsound(roms);
         }},
        {"zeros: wrong checksums", "ssf2",
         [&](const auto& roms, const auto&) {
             zip(roms, "ssf2", filesOf("ssf2", true));
             qsound(roms);
         }},
        {"one file missing", "ssf2",
         [&](const auto& roms, const auto&) {
             Files files = filesOf("ssf2");
             // Leaves out the set's third file.
             files.erase(files.begin() + 2);
             zip(roms, "ssf2", files);
             qsound(roms);
         }},
        {"a wrong length", "ssf2",
         [&](const auto& roms, const auto&) {
             Files files = filesOf("ssf2");
             // Cuts the second file to half its length, keeping its name.
             files[1].second.resize(files[1].second.size() / 2);
             zip(roms, "ssf2", files);
             qsound(roms);
         }},
        {"a file under another name in the zip", "ssf2",
         [&](const auto& roms, const auto&) {
             Files files = filesOf("ssf2");
             // The data stays intact, but the first file is now found only under a name the set
             // does not list.
             files[0].first = "renamed.bin";
             zip(roms, "ssf2", files);
             qsound(roms);
         }},
        {"a folder, one file under another name", "ssf2",
         [&](const auto& roms, const auto&) {
             Files files = filesOf("ssf2");
             files[0].first = "renamed.bin";
             for (const auto& [name, bytes] : files)
                 tarvenor::test::writeFile(roms / "ssf2" / name, bytes);
             qsound(roms);
         }},
        {"a folder, every name in upper case", "ssf2",
         [&](const auto& roms, const auto&) {
             for (const auto& [name, bytes] : filesOf("ssf2"))
                 tarvenor::test::writeFile(roms / "ssf2" / upperCase(name), bytes);
             qsound(roms);
         }},
        {"a zip, every name in upper case", "ssf2",
         [&](const auto& roms, const auto&) {
             Files files = filesOf("ssf2");
             for (auto& file : files)
                 file.first = upperCase(file.first);
             zip(roms, "ssf2", files);
             qsound(roms);
         }},
        {"a folder of symbolic links to the files kept elsewhere", "ssf2",
         [&](const auto& roms, const auto& more) {
             for (const auto& [name, bytes] : filesOf("ssf2")) {
                 tarvenor::test::writeFile(more / "kept" / name, bytes);
                 std::filesystem::create_directories(roms / "ssf2");
                 // The links live in roms/ssf2 and point to more/kept. "kept" is not a set's name,
                 // so the files are found only through the links.
                 std::filesystem::create_symlink(more / "kept" / name, roms / "ssf2" / name);
             }
             qsound(roms);
         }},
        {"a 7z, one file under another name and one of zeros", "ssf2",
         [&](const auto& roms, const auto&) {
             Files files = filesOf("ssf2");
             files[0].first = "renamed.bin";
             // The third file keeps its length but becomes zeros, so its CRC no longer matches.
             files[2].second.assign(files[2].second.size(), '\0');
             tarvenor::test::writeRomArchive(roms / "ssf2.7z", files);
             qsound(roms);
         }},
        {"a split clone with its parent", "ssf2a",
         [&](const auto& roms, const auto&) {
             // The clone's zip holds only its own files; the shared ones come from the parent's
             // zip.
             zip(roms, "ssf2a", filesOf("ssf2a"));
             zip(roms, "ssf2", filesOf("ssf2"));
             qsound(roms);
         }},
        {"a split clone without its parent", "ssf2a",
         [&](const auto& roms, const auto&) {
             zip(roms, "ssf2a", filesOf("ssf2a"));
             qsound(roms);
         }},
        {"a merged parent holding its clone", "ssf2a",
         [&](const auto& roms, const auto&) {
             // One zip under the parent's name holds both sets' files.
             Files files = filesOf("ssf2");
             for (auto& file : filesOf("ssf2a"))
                 files.push_back(file);
             zip(roms, "ssf2", files);
             qsound(roms);
         }},
        {"the clone's parent alone", "ssf2a",
         [&](const auto& roms, const auto&) {
             zip(roms, "ssf2", filesOf("ssf2"));
             qsound(roms);
         }},
        {"the device set missing", "ssf2",
         [&](const auto& roms, const auto&) { zip(roms, "ssf2", filesOf("ssf2")); }},
        {"the device's file in the set's own zip", "ssf2",
         [&](const auto& roms, const auto&) {
             // The device file sits in ssf2's zip instead of its own set.
             Files files = filesOf("ssf2");
             files.push_back(filesOf("qsound_hle").front());
             zip(roms, "ssf2", files);
         }},
        {"only the device set", "ssf2", [&](const auto& roms, const auto&) { qsound(roms); }},
    };
    // Every layout starts in an empty temporary folder, so no files carry over between layouts.
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        TempDir dir;
        const Folders folders{dir / "roms", dir / "more"};
        for (const auto& folder : folders)
            std::filesystem::create_directories(folder);
        layout.make(folders[0], folders[1]);
        const Said mame = mameSays(folders, layout.set);
        const Said launcher = launcherSays(folders, layout.set);
        // Without a MAME summary, the comparisons below would prove nothing.
        ASSERT_FALSE(mame.summary.empty()) << "MAME gave no verdict";
        EXPECT_EQ(launcher.summary, mame.summary);
        // Compared in order, so both must report the files in the same sequence.
        EXPECT_EQ(launcher.lines, mame.lines);
    }
}

// What no front-end catches: files whose CRC-32 is right and whose data is not. -verifyroms
// (and so the launcher's verdict, until its deep check) calls the set good; only MAME's start,
// which compares SHA1, warns, when the player is already waiting. The deep check says so before.
TEST(RealMame, ACrcForgedSetIsGoodToVerifyromsAndWarnedAboutOnlyAtTheStart)
{
    if (::access("/usr/games/mame", X_OK) != 0)
        GTEST_SKIP() << "mame is not installed (Debian package mame); scripts/check-mame.sh "
                        "installs it";
    TempDir roms;
    zip(roms.path(), "ssf2", filesOf("ssf2"));
    zip(roms.path(), "qsound_hle", filesOf("qsound_hle"));
    // The CRC-forged files pass -verifyroms as a good set.
    EXPECT_EQ(mameSays({roms.path()}, "ssf2").summary, "good");
    EXPECT_EQ(launcherSays({roms.path()}, "ssf2").summary, "good");
    // The deep check reads the data through, as MAME's start does, and finds what it finds.
    EXPECT_EQ(launcherSays({roms.path()}, "ssf2", true).summary, "damaged");

    // The home sits inside the ROM folder. Its mame.ini runs MAME headless for one second.
    const std::filesystem::path home = roms / "home";
    std::filesystem::create_directories(home / ".mame");
    tarvenor::test::writeFile(home / ".mame" / "mame.ini",
                              "video none\nsound none\nseconds_to_run 1\n");
    std::string output;
    // MAME is started on the game itself; the exit code is ignored and only its output is checked.
    tarvenor::test::runProgram({"/usr/games/mame", "-rompath", roms.path().string(), "ssf2"},
                               {"HOME=" + home.string()}, {}, roms.path(), &output);
    // Every file the launcher's table lists for ssf2 must be named with "WRONG CHECKSUMS", since
    // every file's data is forged.
    for (const RomFile& file : findRomSet("ssf2")->files)
        EXPECT_NE(output.find(std::string(file.name) + " WRONG CHECKSUMS"), std::string::npos)
            << file.name << "\n"
            << output;
}
