/*
 * Gives each catalogue game a RomMark in the player's words. With MAME, MameMarker maps the
 * catalogue token to a MAME set, lists the places of the set, its parent and its devices through
 * RomListings, verifies them and words what is missing, wrong, damaged or good. For another
 * emulator, archiveOf only checks the first folder for a zip, a 7z or a folder named after the
 * token, without opening it. All text comes from Wording, keyed by Text ids. markGames gives
 * nullopt when no game has a place anywhere.
 */
#include "core/roms/rom_marks.h"

#include "core/catalogue/catalogue.h"
#include "core/roms/rom_sets.h"
#include "core/roms/rom_verdict.h"
#include "core/roms/romset_renames.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sys/stat.h>

namespace tarvenor {
namespace {

/// parts, with separator between them.
std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    // A leading empty part adds no separator: {"", "a"} gives "a", while {"a", "", "b"} gives "a,
    // , b".
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

/// How a place is named to the player: "roms/ssf2.zip" beside the emulator, else its full path.
class PlaceNames {
public:
    // With no emulator path, m_roms is empty. Then only a bare file name, whose parent path is
    // also empty, would be shown as roms/.
    explicit PlaceNames(const RomPlace& place)
        : m_roms(place.emulator.empty() ? std::filesystem::path()
                                        : place.emulator.parent_path() / "roms")
    {}
    std::string operator()(const std::filesystem::path& where) const
    {
        // Paths are compared as values, not resolved. With emulator /opt/mame/mame,
        // /opt/mame/roms/ssf2.zip shows as "roms/ssf2.zip", and any other folder shows the full
        // path.
        return where.parent_path() == m_roms ? "roms/" + where.filename().string() : where.string();
    }
    /// The folders, as "roms/" and full paths, joined.
    std::string folders(const std::vector<std::filesystem::path>& folders) const
    {
        std::vector<std::string> names;
        for (const std::filesystem::path& folder : folders)
            names.push_back(folder == m_roms ? "roms/" : folder.string());
        return joined(names, ", ");
    }

private:
    std::filesystem::path m_roms;
};

/// Up to three names, and "..." for more.
std::string named(const std::vector<std::string>& names)
{
    // For {a, b, c, d} the result is "a, b, c, ..."; with exactly three names no ellipsis is
    // added.
    constexpr std::size_t kMostNamed = 3;
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kMostNamed; ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > kMostNamed)
        text += ", ...";
    return text;
}

std::string hex(std::uint32_t crc)
{
    char text[9];
    // Eight zero-padded lower-case hex digits plus the terminator fill the nine bytes, so 0x1a2b
    // prints as "00001a2b".
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

class MameMarker {
public:
    MameMarker(const RomPlace& place, RomListings& listings, const Wording& say)
        : m_place(place), m_listings(listings), m_say(say), m_names(place)
    {}

    RomMark mark(const std::string& token)
    {
        // mame may differ from token; both are kept so the wording can name the catalogue's name
        // beside MAME's.
        const std::string mame(mameSetName(token));
        const RomSet* set = findRomSet(mame);
        // An unknown set is not found and stops the game.
        if (set == nullptr)
            return {false, m_say(Text::MarkNoMameSet, {mame}), true};
        // A place that ended the scanner twice is named first. Never listed, nothing more is
        // known of the set: whether MAME starts the game is its own to find out.
        bool unlisted = false;
        std::vector<std::string> leftOut;
        // The set, its parent and its devices are all checked, so a left-out place of any of them
        // is named.
        for (const std::string_view name : namesOf(*set)) {
            for (const FoundSet& place : m_listings.places(name)) {
                if (m_listings.leftOut(place.where)) {
                    leftOut.push_back(m_say(Text::MarkLeftOut, {m_names(place.where)}));
                    // Only a left-out place carrying a failure, such as one never listed, makes
                    // the whole set unjudgeable. A left-out place with a cached listing is still
                    // judged.
                    unlisted = unlisted || !place.failure.empty();
                }
            }
        }
        if (unlisted)
            return {false, joined(leftOut, "; "), false};
        RomMark judged = judge(token, mame, set);
        // Left-out notes lead the verdict, even a good one.
        if (!leftOut.empty())
            judged.text = joined(leftOut, "; ") + "; " + judged.text;
        return judged;
    }

    RomMark judge(const std::string& token, const std::string& mame, const RomSet* set)
    {
        // The lookup returns references into the listings' per-name results, which stay valid
        // while verifyRomSet runs.
        const FoundSetLookup lookup =
            [this](std::string_view name) -> const std::vector<FoundSet>& {
            return m_listings.places(name);
        };
        const RomSetVerdict verdict = verifyRomSet(*set, lookup);
        // Unreadable places are gathered first, so on NotFound they follow the not-found text.
        std::vector<std::string> problems = unreadable(*set);
        if (verdict.state == RomSetState::NotFound) {
            problems.insert(problems.begin(), notFound(token, mame));
            return {false, joined(problems, "; "), true};
        }
        // This is taken before addWrongFiles appends to problems, so it counts only unreadable
        // places.
        const bool unreadablePlace = !problems.empty();
        const bool missing = addWrongFiles(verdict, *set, problems);
        // Any problem means not found. It stops the game only when a place is unreadable or a file
        // is missing; wrong or damaged data alone does not.
        if (!problems.empty())
            return {false, joined(problems, "; "), unreadablePlace || missing};
        std::vector<std::string> where;
        std::vector<std::string> noGoodDump;
        for (const RomFileVerdict& file : verdict.files) {
            if (file.foundIn != nullptr) {
                std::string shown = m_names(file.foundIn->where);
                // The note about MAME's name is added only when the token was renamed and the
                // place carries MAME's name.
                if (mame != token && file.foundIn->where.stem() == mame)
                    shown = m_say(Text::MarkMameName, {shown, token});
                // Each place is named once, in the order it is first met.
                if (std::find(where.begin(), where.end(), shown) == where.end())
                    where.push_back(shown);
            }
            // Bad or absent dumps still count as found; on BestAvailable they are named in the
            // good mark.
            if (file.state == RomFileState::BadDump || file.state == RomFileState::NoDump)
                noGoodDump.emplace_back(file.file->name);
        }
        const std::string places = joined(where, ", ");
        if (verdict.state == RomSetState::BestAvailable)
            return {true,
                    m_say.counted(Text::MarkGoodBadDumps, noGoodDump.size(),
                                  {places, m_say.files(noGoodDump.size()), named(noGoodDump)})};
        return {true, m_say(Text::MarkGood, {places})};
    }

    /// Whether any folder holds a place named for the game, its MAME name, or its parent.
    bool anyPlace(const std::string& token)
    {
        const std::string mame(mameSetName(token));
        const RomSet* set = findRomSet(mame);
        return !m_listings.places(mame).empty() || !m_listings.places(token).empty()
               || (set != nullptr && !set->parent.empty()
                   && !m_listings.places(set->parent).empty());
    }

private:
    /// The set's own name, its parent's and its devices'.
    static std::vector<std::string_view> namesOf(const RomSet& set)
    {
        // The order is the set, then its parent, then its devices, and both left-out and
        // unreadable checks walk it the same way.
        std::vector<std::string_view> names{set.name};
        if (!set.parent.empty())
            names.push_back(set.parent);
        names.insert(names.end(), set.devices.begin(), set.devices.end());
        return names;
    }

    std::vector<std::string> unreadable(const RomSet& set)
    {
        std::vector<std::string> problems;
        for (const std::string_view name : namesOf(set)) {
            for (const FoundSet& place : m_listings.places(name)) {
                if (!place.failure.empty())
                    problems.push_back(
                        m_say(Text::MarkCannotRead, {m_names(place.where), place.failure}));
            }
        }
        return problems;
    }

    std::string notFound(const std::string& token, const std::string& mame)
    {
        const std::string folders = m_names.folders(m_place.folders);
        if (mame == token)
            return m_say(Text::MarkNotFound, {token, folders});
        std::string text = m_say(Text::MarkNotFoundRenamed, {token, mame, folders});
        // MAME is given its own name: a set kept under the catalogue's is never opened.
        for (const FoundSet& place : m_listings.places(token))
            return text + "; " + m_say(Text::MarkWrongName, {m_names(place.where), mame});
        return text;
    }

    /// Adds what is missing, then what is wrong; true when any file is missing.
    bool addWrongFiles(const RomSetVerdict& verdict, const RomSet& set,
                       std::vector<std::string>& problems)
    {
        std::vector<std::string> own;
        std::vector<std::string> shared;
        std::vector<std::string> wrongCrc;
        std::vector<std::string> wrongLength;
        std::vector<std::string> damaged;
        std::vector<std::string> damagedWhere;
        std::map<std::string_view, std::vector<std::string>> deviceMissing;
        for (const RomFileVerdict& file : verdict.files) {
            const std::string name(file.file->name);
            // A file shared with the parent counts as shared. A file shared with any other set
            // counts as that device's, and one shared with nothing counts as the set's own.
            const bool device = !file.sharedWith.empty() && file.sharedWith != set.parent;
            switch (file.state) {
            case RomFileState::NotFound:
                if (device)
                    deviceMissing[file.sharedWith].push_back(name);
                else
                    (file.sharedWith.empty() ? own : shared).push_back(name);
                break;
            case RomFileState::WrongChecksum:
                wrongCrc.push_back(
                    m_say(Text::MarkExpectedCrc, {name, hex(file.file->crc), hex(file.foundCrc)}));
                break;
            case RomFileState::WrongLength:
                wrongLength.push_back(
                    m_say(Text::MarkExpectedSize,
                          {name, std::to_string(file.file->size), std::to_string(file.foundSize)}));
                break;
            case RomFileState::Damaged: {
                damaged.push_back(name);
                const std::string where = m_names(file.foundIn->where);
                if (std::find(damagedWhere.begin(), damagedWhere.end(), where)
                    == damagedWhere.end())
                    damagedWhere.push_back(where);
                break;
            }
            default:
                break;
            }
        }
        if (!own.empty())
            problems.push_back(m_say.counted(Text::MarkMissing, own.size(),
                                             {m_say.files(own.size()), named(own)}));
        if (!shared.empty())
            problems.push_back(
                m_listings.places(set.parent).empty()
                    ? m_say.counted(Text::MarkParentWouldHold, shared.size(),
                                    {m_say.files(shared.size()), named(shared), set.parent})
                    : m_say.counted(Text::MarkMissing, shared.size(),
                                    {m_say.files(shared.size()), named(shared)}));
        for (const auto& [device, missing] : deviceMissing) {
            const RomSet* deviceSet = findRomSet(device);
            // Only a device with no place and every one of its files missing is named as a whole;
            // otherwise its missing files are listed like any other.
            const bool whole = m_listings.places(device).empty() && deviceSet != nullptr
                               && missing.size() == deviceSet->files.size();
            if (whole)
                problems.push_back(m_say(device.starts_with("qsound") ? Text::MarkQSoundMissing
                                                                      : Text::MarkDeviceMissing,
                                         {device}));
            else
                problems.push_back(m_say.counted(Text::MarkMissing, missing.size(),
                                                 {m_say.files(missing.size()), named(missing)}));
        }
        // Taken before the wrong-length and wrong-checksum lines, which do not count as missing.
        const bool missing = !own.empty() || !shared.empty() || !deviceMissing.empty();
        if (!wrongLength.empty())
            problems.push_back(
                m_say.counted(Text::MarkWrongLength, wrongLength.size(),
                              {m_say.files(wrongLength.size()), named(wrongLength)}));
        if (!wrongCrc.empty())
            problems.push_back(m_say.counted(Text::MarkWrongChecksum, wrongCrc.size(),
                                             {m_say.files(wrongCrc.size()), named(wrongCrc)}));
        // What is missing or wrong comes first: until it is mended MAME will not start the game,
        // and the files may be replaced whole.
        if (!damaged.empty() && problems.empty()) {
            problems.push_back(
                m_say(Text::MarkDamaged, {joined(damagedWhere, ", "), named(damaged)}));
        }
        return missing;
    }

    const RomPlace& m_place;
    RomListings& m_listings;
    const Wording& m_say;
    PlaceNames m_names;
};

/// Another emulator's file lists are not known: only its roms folder is looked in, for the
/// catalogue's name, and nothing is opened.
std::optional<std::filesystem::path> archiveOf(const std::filesystem::path& roms,
                                               const std::string& token)
{
    // The zip is tried first, then the 7z, then the folder. The archives must be regular files and
    // the bare name a directory; stat follows symbolic links.
    for (const std::string& name : {token + ".zip", token + ".7z", token}) {
        struct stat st {};
        const std::filesystem::path place = roms / name;
        if (::stat(place.c_str(), &st) == 0
            && (name == token ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)))
            return place;
    }
    return std::nullopt;
}

} // namespace

std::optional<RomMarks> markGames(const RomPlace& place, RomListings& listings,
                                  const Wording& wording)
{
    RomMarks marks;
    bool anySet = false;
    if (place.mame) {
        MameMarker marker(place, listings, wording);
        for (const GameEntry& entry : kCatalogue) {
            const std::string token(romsetOf(entry.token));
            marks.games.push_back(marker.mark(token));
            anySet = anySet || marker.anyPlace(token);
        }
        // Sources are taken after every game is marked, so they include the parent and device
        // places listed along the way.
        marks.sources = listings.sources();
    } else if (!place.folders.empty()) {
        const PlaceNames names(place);
        for (const GameEntry& entry : kCatalogue) {
            const std::string token(romsetOf(entry.token));
            // Only the first folder is looked in.
            const auto archive = archiveOf(place.folders.front(), token);
            marks.games.push_back(
                archive ? RomMark{true, wording(Text::MarkUnchecked, {names(*archive)})}
                        : RomMark{false, wording(Text::MarkNotFound, {token, "roms/"}), true});
            anySet = anySet || archive.has_value();
            if (archive)
                marks.sources.push_back(*archive);
        }
    }
    // With no place for any game, no marks are given at all, rather than a list marking every game
    // missing.
    if (!anySet)
        return std::nullopt;
    return marks;
}

} // namespace tarvenor
