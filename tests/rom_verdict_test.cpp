// MAME 0.251's -verifyroms, as the launcher reads it: which file counts, where it is looked for,
// and what the set comes to. The entries are made from the table's sizes and CRCs: no ROM data.
#include "core/roms/rom_verdict.h"
#include "rom_archive_writer.h"
#include "rom_fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <map>

using namespace tarvenor;

namespace {

/// The places MAME looks in, by set name, built up as a player's roms/ folder would be.
class RomsFolder {
public:
    /// Every file of set as the table has it, in an archive named for the set.
    RomsFolder& set(std::string_view name, bool archive = true)
    {
        FoundSet& place = this->place(name);
        place.present = true;
        place.archive = archive;
        for (const RomFile& file : findRomSet(name)->files) {
            if (file.merge.empty())
                place.entries.push_back({std::string(file.name), file.size, file.crc, {}});
        }
        return *this;
    }
    /// Another set's own files put into the place named for holder, as a merged set has them.
    RomsFolder& merged(std::string_view holder, std::string_view clone)
    {
        FoundSet& place = this->place(holder);
        for (const RomFile& file : findRomSet(clone)->files) {
            if (file.merge.empty())
                place.entries.push_back({std::string(file.name), file.size, file.crc, {}});
        }
        return *this;
    }
    /// The first place named for a set; later() adds one after it, as a second ROM folder would.
    FoundSet& place(std::string_view name)
    {
        std::vector<FoundSet>& places = m_places[std::string(name)];
        if (places.empty())
            places.emplace_back().present = true;
        return places.front();
    }
    RomsFolder& later(std::string_view name)
    {
        m_places[std::string(name)].push_back(place(name));
        return *this;
    }
    FoundEntry& entry(std::string_view setName, std::size_t index, std::size_t place = 0)
    {
        return m_places[std::string(setName)].at(place).entries.at(index);
    }
    FoundSetLookup lookup()
    {
        return [this](std::string_view name) -> const std::vector<FoundSet>& {
            const auto found = m_places.find(std::string(name));
            return found == m_places.end() ? m_nothing : found->second;
        };
    }

private:
    std::map<std::string, std::vector<FoundSet>, std::less<>> m_places;
    std::vector<FoundSet> m_nothing;
};

/// The verdict's files that are not good, as "name STATE (shared with)".
std::vector<std::string> notGood(const RomSetVerdict& verdict)
{
    static const char* const kStates[] = {
        "good",      "bad dump", "no dump", "INCORRECT LENGTH", "INCORRECT CHECKSUM",
        "NOT FOUND", "DAMAGED"};
    std::vector<std::string> lines;
    for (const RomFileVerdict& file : verdict.files) {
        if (file.state == RomFileState::Good)
            continue;
        std::string line =
            std::string(file.file->name) + " " + kStates[static_cast<int>(file.state)];
        if (!file.sharedWith.empty())
            line += " (" + std::string(file.sharedWith) + ")";
        lines.push_back(line);
    }
    return lines;
}

struct VerdictCase {
    const char* name;
    const char* set;
    std::function<void(RomsFolder&)> make;
    RomSetState state;
    std::vector<std::string> notGood = {}; ///< empty: compare only the count below
    std::size_t notGoodCount = 0;
};

} // namespace

// Each expectation is what `mame -verifyroms` 0.251 says of the same layout
// (scripts/check-mame.sh makes the layouts with real archives and asks it).
TEST(RomVerdict, JudgesEachLayoutAsMameDoes)
{
    const VerdictCase cases[] = {
        {"good", "ssf2", [](RomsFolder& r) { r.set("ssf2").set("qsound_hle"); }, RomSetState::Good},
        {"the device's file in the set's own archive", "ssf2",
         [](RomsFolder& r) { r.set("ssf2").merged("ssf2", "qsound_hle"); }, RomSetState::Good},
        {"a file under another name in an archive", "ssf2",
         [](RomsFolder& r) {
             r.set("ssf2").set("qsound_hle");
             r.entry("ssf2", 0).name = "renamed.bin";
         },
         RomSetState::Good},
        {"a file under another name in a folder",
         "ssf2",
         [](RomsFolder& r) {
             r.set("ssf2", false).set("qsound_hle");
             r.entry("ssf2", 0).name = "renamed.bin";
         },
         RomSetState::Bad,
         {"ssfe-03b NOT FOUND"}},
        {"upper-case names in a folder: matched exactly, so not found",
         "ssf2",
         [](RomsFolder& r) {
             r.set("ssf2", false).set("qsound_hle");
             for (FoundEntry& e : r.place("ssf2").entries)
                 std::transform(e.name.begin(), e.name.end(), e.name.begin(),
                                [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
         },
         RomSetState::NotFound,
         {},
         23},
        {"one file missing",
         "ssf2",
         [](RomsFolder& r) {
             r.set("ssf2").set("qsound_hle");
             r.place("ssf2").entries.erase(r.place("ssf2").entries.begin() + 1);
         },
         RomSetState::Bad,
         {"ssfe.04 NOT FOUND"}},
        {"a wrong length",
         "ssf2",
         [](RomsFolder& r) {
             r.set("ssf2").set("qsound_hle");
             r.entry("ssf2", 1).size /= 2;
         },
         RomSetState::Bad,
         {"ssfe.04 INCORRECT LENGTH"}},
        {"a wrong CRC",
         "ssf2",
         [](RomsFolder& r) {
             r.set("ssf2").set("qsound_hle");
             r.entry("ssf2", 1).crc ^= 1;
         },
         RomSetState::Bad,
         {"ssfe.04 INCORRECT CHECKSUM"}},
        {"every file zeros",
         "ssf2",
         [](RomsFolder& r) {
             r.set("ssf2").set("qsound_hle");
             for (FoundEntry& e : r.place("ssf2").entries)
                 e.crc = 0x75660aac; // the CRC of 512 KiB of zeros, for one
         },
         RomSetState::Bad,
         {},
         findRomSet("ssf2")->files.size()},
        {"the device missing",
         "ssf2",
         [](RomsFolder& r) { r.set("ssf2"); },
         RomSetState::Bad,
         {"dl-1425.bin NOT FOUND (qsound_hle)"}},
        {"nothing", "ssf2", [](RomsFolder&) {}, RomSetState::NotFound, {}, 24},
        {"only the device",
         "ssf2",
         [](RomsFolder& r) { r.set("qsound_hle"); },
         RomSetState::NotFound,
         {},
         23},
        {"a split clone with its parent", "ssf2a",
         [](RomsFolder& r) { r.set("ssf2a").set("ssf2").set("qsound_hle"); }, RomSetState::Good},
        {"a split clone without its parent",
         "ssf2a",
         [](RomsFolder& r) { r.set("ssf2a").set("qsound_hle"); },
         RomSetState::Bad,
         {},
         16},
        {"a merged parent holding its clone", "ssf2a",
         [](RomsFolder& r) { r.set("ssf2").merged("ssf2", "ssf2a").set("qsound_hle"); },
         RomSetState::Good},
        {"a second ROM folder is looked in when the first lacks a file", "ssf2",
         [](RomsFolder& r) {
             r.set("ssf2").later("ssf2").set("qsound_hle");
             r.place("ssf2").entries.erase(r.place("ssf2").entries.begin() + 1);
         },
         RomSetState::Good},
        {"the first ROM folder's wrong file decides",
         "ssf2",
         [](RomsFolder& r) {
             r.set("ssf2").later("ssf2").set("qsound_hle");
             r.entry("ssf2", 1).crc ^= 1;
         },
         RomSetState::Bad,
         {"ssfe.04 INCORRECT CHECKSUM"}},
        {"data read through whose SHA1 is the table's", "ssf2",
         [](RomsFolder& r) {
             r.set("ssf2").set("qsound_hle");
             r.entry("ssf2", 1).sha1 = findRomSet("ssf2")->files[1].sha1;
         },
         RomSetState::Good},
        {"data read through whose SHA1 is not",
         "ssf2",
         [](RomsFolder& r) {
             r.set("ssf2").set("qsound_hle");
             r.entry("ssf2", 1).sha1 = std::string(40, '0');
             r.entry("qsound_hle", 0).sha1 = kUnreadableData;
         },
         RomSetState::Damaged,
         {"ssfe.04 DAMAGED", "dl-1425.bin DAMAGED (qsound_hle)"}},
        {"a clone's parent alone",
         "ssf2a",
         [](RomsFolder& r) { r.set("ssf2").set("qsound_hle"); },
         RomSetState::NotFound,
         {},
         7},
    };
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.name);
        RomsFolder roms;
        c.make(roms);
        const RomSetVerdict verdict = verifyRomSet(*findRomSet(c.set), roms.lookup());
        EXPECT_EQ(verdict.state, c.state);
        if (!c.notGood.empty())
            EXPECT_EQ(notGood(verdict), c.notGood);
        else
            EXPECT_EQ(notGood(verdict).size(), c.notGoodCount);
    }
}

TEST(RomVerdict, KnownBadDumpsAreTheBestAvailableAndNoDumpIsNotLookedFor)
{
    static const RomFile files[] = {
        {"good.bin", "", 16, 0x11111111, "", RomDump::Good},
        {"bad.bin", "", 16, 0x22222222, "", RomDump::Bad},
        {"none.bin", "", 16, 0, "", RomDump::None},
    };
    const RomSet set{"madeup", "", {}, files};
    RomsFolder roms;
    roms.place("madeup").entries = {{"good.bin", 16, 0x11111111, {}},
                                    {"bad.bin", 16, 0x22222222, {}}};
    RomSetVerdict verdict = verifyRomSet(set, roms.lookup());
    EXPECT_EQ(verdict.state, RomSetState::BestAvailable);
    EXPECT_EQ(notGood(verdict), (std::vector<std::string>{"bad.bin bad dump", "none.bin no dump"}));

    roms.place("madeup").entries.pop_back();
    verdict = verifyRomSet(set, roms.lookup());
    EXPECT_EQ(verdict.state, RomSetState::Bad);
}

// What the verdict is given: a zip's stored sizes and CRCs, a 7z's and a folder's files read
// through.
TEST(RomListing, EachKindOfPlaceGivesNameSizeAndCrc)
{
    using tarvenor::test::forgedRom;
    const std::string forged = forgedRom(4096, 0xaf654792u);
    EXPECT_EQ(::crc32(0L, reinterpret_cast<const Bytef*>(forged.data()), 4096), 0xaf654792u);

    tarvenor::test::TempDir roms;
    tarvenor::test::writeZip(roms / "ssf2.zip",
                             {{"SSFE-03B", forged}, {"sub/ssfe.04", std::string(100, '\0')}});
    const FoundSet zip = listZip(roms / "ssf2.zip");
    ASSERT_TRUE(zip.present && zip.archive && zip.failure.empty()) << zip.failure;
    ASSERT_EQ(zip.entries.size(), 2u);
    EXPECT_EQ(zip.entries[0].name, "ssfe-03b");
    EXPECT_EQ(zip.entries[0].size, 4096u);
    EXPECT_EQ(zip.entries[0].crc, 0xaf654792u);
    EXPECT_EQ(zip.entries[1].name, "ssfe.04") << "folders inside the archive are dropped";

    std::filesystem::create_directories(roms / "ssf2a");
    tarvenor::test::writeFile(roms / "ssf2a" / "SSFA.03B", forged);
    const FoundSet folder = listFolder(roms / "ssf2a");
    ASSERT_TRUE(folder.present && !folder.archive);
    ASSERT_EQ(folder.entries.size(), 1u);
    EXPECT_EQ(folder.entries[0].name, "SSFA.03B") << "a folder's file as named: MAME on Linux "
                                                     "opens it by its exact name";
    EXPECT_EQ(folder.entries[0].crc, 0xaf654792u);

    // A folder whose files are symbolic links, as MAME follows them; a link to something that
    // is no regular file, or to nothing, lists nothing.
    std::filesystem::create_directories(roms / "ddtod");
    std::filesystem::create_symlink(roms / "ssf2a" / "SSFA.03B", roms / "ddtod" / "dade.03c");
    std::filesystem::create_symlink(roms / "ssf2a", roms / "ddtod" / "dade.04c");
    std::filesystem::create_symlink(roms / "nowhere", roms / "ddtod" / "dade.05");
    const FoundSet linked = listFolder(roms / "ddtod");
    ASSERT_EQ(linked.entries.size(), 1u);
    EXPECT_EQ(linked.entries[0].name, "dade.03c");
    EXPECT_EQ(linked.entries[0].crc, 0xaf654792u);
    EXPECT_EQ(linked.entries[0].size, 4096u);

    tarvenor::test::writeRomArchive(roms / "ssf2j.7z", {{"ssfj.03b", forged}, {"ssfj.04", ""}});
    const FoundSet sevenZip = listSevenZip(roms / "ssf2j.7z");
    ASSERT_TRUE(sevenZip.present && sevenZip.archive && sevenZip.failure.empty())
        << sevenZip.failure;
    ASSERT_EQ(sevenZip.entries.size(), 2u);
    EXPECT_EQ(sevenZip.entries[0].name, "ssfj.03b");
    EXPECT_EQ(sevenZip.entries[0].size, 4096u);
    EXPECT_EQ(sevenZip.entries[0].crc, 0xaf654792u);
    EXPECT_EQ(sevenZip.entries[1].size, 0u);

    tarvenor::test::writeFile(roms / "broken.zip", "PK\x03\x04 not a whole zip");
    tarvenor::test::writeFile(roms / "broken.7z", "7z\xbc\xaf\x27\x1c not a whole 7z");
    EXPECT_FALSE(listSevenZip(roms / "broken.7z").failure.empty());
    EXPECT_FALSE(listSevenZip(roms / "none.7z").present);
    const FoundSet broken = listZip(roms / "broken.zip");
    EXPECT_TRUE(broken.present);
    EXPECT_FALSE(broken.failure.empty());
    EXPECT_FALSE(listZip(roms / "none.zip").present);
    EXPECT_FALSE(listFolder(roms / "none").present);
}

// The deep check: each entry's data read through to its SHA1, whatever holds it, and data that
// does not decompress to what the directory says counted as unreadable, never as good.
TEST(RomListing, ReadingThroughGivesEachEntrysSha1AndCatchesDataTheDirectoryHides)
{
    using tarvenor::test::forgedRom;
    const std::string forged = forgedRom(4096, 0xaf654792u);
    const std::string zeros(100, '\0');
    const std::string zerosSha1 = "ed4a77d1b56a118938788fc53037759b6c501e3d";
    tarvenor::test::TempDir roms;
    tarvenor::test::writeZip(roms / "a.zip", {{"forged.bin", forged}, {"zeros.bin", zeros}});
    tarvenor::test::writeRomArchive(roms / "a.7z", {{"forged.bin", forged}, {"zeros.bin", zeros}});
    tarvenor::test::writeFile(roms / "a" / "forged.bin", forged);
    tarvenor::test::writeFile(roms / "a" / "zeros.bin", zeros);
    std::vector<FoundSet> read{listZip(roms / "a.zip"), listSevenZip(roms / "a.7z"),
                               listFolder(roms / "a")};
    for (FoundSet& set : read) {
        SCOPED_TRACE(set.where);
        EXPECT_FALSE(readThroughDone(set));
        readThrough(set);
        EXPECT_TRUE(readThroughDone(set));
        std::sort(set.entries.begin(), set.entries.end(),
                  [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
        ASSERT_EQ(set.entries.size(), 2u);
        EXPECT_EQ(set.entries[0].sha1, read[0].entries[0].sha1) << "the same data, the same SHA1";
        EXPECT_EQ(set.entries[0].sha1.size(), 40u);
        EXPECT_EQ(set.entries[1].sha1, zerosSha1);
    }

    // One byte of the stored data changed: the central directory still says what it said, so
    // the listing (and MAME's -verifyroms) sees nothing wrong.
    tarvenor::test::writeZip(roms / "b.zip", {{"zeros.bin", zeros}});
    std::string bytes;
    {
        std::ifstream in(roms / "b.zip", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t data = 30 + std::string("zeros.bin").size();
    bytes[data + 1] = static_cast<char>(bytes[data + 1] ^ 0x55);
    tarvenor::test::writeFile(roms / "b.zip", bytes);
    FoundSet damaged = listZip(roms / "b.zip");
    ASSERT_EQ(damaged.entries.size(), 1u);
    EXPECT_EQ(damaged.entries[0].crc,
              ::crc32(0L, reinterpret_cast<const Bytef*>(zeros.data()), 100));
    readThrough(damaged);
    EXPECT_NE(damaged.entries[0].sha1, zerosSha1);
    EXPECT_EQ(damaged.entries[0].sha1, kUnreadableData);
}

namespace {

/// How a hand-made zip departs from the plain one: each a shape that tools write and MAME reads,
/// for MAME goes by the central directory and takes from a local header only where data starts.
struct ZipShape {
    const char* name;
    std::string prefix{};            ///< bytes in front, as a self-extracting zip has
    std::string before{};            ///< an entry of this name (UTF-8) before the ROM
    bool descriptor = false;         ///< sizes and CRC after the data, not in the local header
    bool descriptorSignature = true; ///< the descriptor's optional signature
    std::string localName{};         ///< the local header's name, when not the directory's
    std::uint32_t localCrcFlip = 0;  ///< bits flipped in the local header's CRC
    std::string romName = "ssfj.03b";
    bool oldCodePage = false; ///< names not in UTF-8 but in the code page of old zips
};

void put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

/// A zip of stored files (name, bytes) in shape, its offsets counted from the file's start.
std::string handMadeZip(const std::vector<std::pair<std::string, std::string>>& files,
                        const ZipShape& shape)
{
    std::string out = shape.prefix;
    std::string directory;
    for (const auto& [name, bytes] : files) {
        const auto crc = static_cast<std::uint32_t>(::crc32(
            0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        const auto size = static_cast<std::uint32_t>(bytes.size());
        const bool utf8 = !shape.oldCodePage
                          && std::any_of(name.begin(), name.end(), [](char c) { return c & 0x80; });
        const std::uint32_t flags = (shape.descriptor ? 8u : 0u) | (utf8 ? 0x800u : 0u);
        const std::string local =
            name == files.back().first && !shape.localName.empty() ? shape.localName : name;
        const auto at = static_cast<std::uint32_t>(out.size());
        out += "PK\x03\x04";
        put16(out, 20);
        put16(out, flags);
        put16(out, 0);        // stored
        put32(out, 0x210000); // 1980-01-01
        put32(out, shape.descriptor ? 0 : crc ^ shape.localCrcFlip);
        put32(out, shape.descriptor ? 0 : size);
        put32(out, shape.descriptor ? 0 : size);
        put16(out, static_cast<std::uint32_t>(local.size()));
        put16(out, 0);
        out += local + bytes;
        if (shape.descriptor) {
            if (shape.descriptorSignature)
                out += "PK\x07\x08";
            put32(out, crc);
            put32(out, size);
            put32(out, size);
        }
        directory += "PK\x01\x02";
        put16(directory, 0x031e);
        put16(directory, 20);
        put16(directory, flags);
        put16(directory, 0);
        put32(directory, 0x210000);
        put32(directory, crc);
        put32(directory, size);
        put32(directory, size);
        put16(directory, static_cast<std::uint32_t>(name.size()));
        put32(directory, 0); // no extra field, no comment
        put32(directory, 0); // disk 0, no internal attributes
        put32(directory, 0100644u << 16);
        put32(directory, at);
        directory += name;
    }
    const auto directoryAt = static_cast<std::uint32_t>(out.size());
    out += directory;
    out += "PK\x05\x06";
    put32(out, 0);
    put16(out, static_cast<std::uint32_t>(files.size()));
    put16(out, static_cast<std::uint32_t>(files.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, directoryAt);
    put16(out, 0);
    return out;
}

} // namespace

// The deep check reads an entry where MAME does, through the central directory: a zip that MAME
// plays from, whatever its local headers or other entries hold, is read through to its data's
// SHA1, never called unreadable.
TEST(RomListing, ReadingThroughReadsEachZipAsMameDoes)
{
    const std::string rom = tarvenor::test::forgedRom(4096, 0xaf654792u);
    tarvenor::test::TempDir roms;
    // The data's SHA1, as a folder gives it.
    tarvenor::test::writeFile(roms / "loose" / "ssfj.03b", rom);
    FoundSet loose = listFolder(roms / "loose");
    readThrough(loose);
    ASSERT_EQ(loose.entries.size(), 1u);
    const std::string romSha1 = loose.entries[0].sha1;
    ASSERT_EQ(romSha1.size(), 40u);
    std::string junk = "#!/bin/sh\nexit 0\n";
    junk += std::string(600, '\0');
    const ZipShape shapes[] = {
        {.name = "plain"},
        {.name = "an entry with a UTF-8 name before it",
         .before = "lisez-moi-\xc3\xa9t\xc3\xa9.txt"},
        {.name = "a data descriptor", .descriptor = true},
        {.name = "a data descriptor without its signature",
         .descriptor = true,
         .descriptorSignature = false},
        {.name = "bytes in front (self-extracting)", .prefix = junk},
        {.name = "a local header under another name", .localName = "other.bin"},
        {.name = "a local header with another CRC", .localCrcFlip = 0x1000},
        {.name = "the ROM under a name in an old code page, found by its CRC",
         .romName = "caf\x82.bin",
         .oldCodePage = true},
    };
    for (const ZipShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::vector<std::pair<std::string, std::string>> files;
        if (!shape.before.empty())
            files.emplace_back(shape.before, "read me");
        files.emplace_back(shape.romName, rom);
        tarvenor::test::writeFile(roms / "shape.zip", handMadeZip(files, shape));
        FoundSet set = listZip(roms / "shape.zip");
        ASSERT_TRUE(set.failure.empty()) << set.failure;
        ASSERT_EQ(set.entries.size(), files.size());
        readThrough(set);
        EXPECT_EQ(set.entries.back().sha1, romSha1);
    }
}
