/*
 * Decides, for each catalogue game, whether the files its MAME set needs are in a roms folder by
 * name, and words the result for the player. RomFolderView reads each set's contents at most once
 * and keeps them, so markGame can ask again and again for a set, its parent and its device sets.
 * Its sources then name every archive that was present. markGames walks the catalogue in order and
 * gives nullopt when roms is no folder or holds nothing of any game. romPlaceFor finds the
 * emulator through findProgram and derives the roms folder beside it, along with a print of stat
 * data.
 */
#include "core/rom_marks.h"

#include "core/catalogue.h"
#include "core/rom_sets.h"
#include "core/romset_renames.h"
#include "platform/processes/program_search.h"
#include "platform/roms/rom_archive.h"
#include "platform/text/ascii.h"

#include <algorithm>
#include <map>
#include <sys/stat.h>

namespace tarvenor {
namespace {

// Keeps what was read of each set by name, so that a set shared by several games is read once.
class RomFolderView {
public:
    explicit RomFolderView(std::filesystem::path roms) : m_roms(std::move(roms)) {}

    // The first call for a name reads it, and later calls return the same entry. std::map never
    // moves its elements on insert, so references taken earlier stay valid while later sets are
    // added.
    const SetContents& set(const std::string& name)
    {
        auto it = m_sets.find(name);
        if (it == m_sets.end())
            it = m_sets.emplace(name, readSetContents(m_roms, name)).first;
        return it->second;
    }

    // Gives only the sets that were present, in the map's name order.
    std::vector<std::filesystem::path> sources() const
    {
        std::vector<std::filesystem::path> found;
        for (const auto& [name, contents] : m_sets) {
            if (contents.present)
                found.push_back(contents.where);
        }
        return found;
    }

private:
    std::filesystem::path m_roms;
    std::map<std::string, SetContents> m_sets;
};

// The wanted name is lowered before it is compared with the set's files. An absent set holds
// nothing, and neither does an empty name, which covers a file with no merge name.
bool holds(const SetContents& set, std::string_view file)
{
    if (!set.present || file.empty())
        return false;
    return std::find(set.files.begin(), set.files.end(), asciiLower(file)) != set.files.end();
}

// Gives the archive's place as the player sees it, for example "roms/sf2.zip".
std::string shown(const SetContents& set)
{
    return "roms/" + set.where.filename().string();
}

/// Up to three file names, and "..." for more.
std::string named(const std::vector<std::string_view>& names)
{
    constexpr std::size_t kMostNamed = 3;
    std::string text;
    // Names past the third become "...": {a, b, c, d} gives "a, b, c, ...".
    for (std::size_t i = 0; i < names.size() && i < kMostNamed; ++i)
        text += (i == 0 ? "" : ", ") + std::string(names[i]);
    if (names.size() > kMostNamed)
        text += ", ...";
    return text;
}

// token is the catalogue's set name and mame is MAME's; the two differ for a renamed set.
RomMark markGame(const std::string& token, RomFolderView& folder, const Wording& say)
{
    const std::string mame(mameSetName(token));
    const RomSet* set = findRomSet(mame);
    // A set with no entry in the table cannot be checked, so it is marked not found with MAME's
    // name.
    if (set == nullptr)
        return {false, say(Text::MarkNoMameSet, {mame})};
    // The game's own archive counts under the catalogue's name or MAME's; under MAME's, the
    // player is told both names, since the file they have may carry either.
    const SetContents* own = &folder.set(token);
    if (!own->present && mame != token)
        own = &folder.set(mame);
    // Adds the catalogue's name only when the archive shown is the game's own and its file stem is
    // not token. With token "x", mame "y" and roms/y.zip found, the player sees roms/y.zip
    // together with "x".
    auto where = [&](const SetContents& contents) {
        return own == &contents && mame != token && contents.present
                       && contents.where.stem() != token
                   ? say(Text::MarkMameName, {shown(contents), token})
                   : shown(contents);
    };
    // kNone is never present, so holds() is false for it and a set without a parent looks up
    // nothing there.
    static const SetContents kNone;
    const SetContents& parent = set->parent.empty() ? kNone : folder.set(std::string(set->parent));

    std::vector<std::string> problems;
    // Read failures of the game's own and the parent's archive come before any missing files.
    for (const SetContents* read : {own, &parent}) {
        if (read->present && !read->failure.empty())
            problems.push_back(say(Text::MarkCannotRead, {where(*read), read->failure}));
    }
    std::vector<std::string_view> ownMissing;
    std::vector<std::string_view> parentMissing;
    for (const RomFile& file : set->files) {
        if (file.dump == RomDump::None)
            continue; // nothing to look for
        // A file counts as found in either archive under its own name or its merge name.
        const bool found = holds(*own, file.name) || holds(*own, file.merge)
                           || holds(parent, file.name) || holds(parent, file.merge);
        if (!found)
            (file.merge.empty() ? ownMissing : parentMissing).push_back(file.name);
    }
    // ownTotal is the number of the set's own needed files. When all of them are missing from the
    // parent, the set is taken as absent.
    const auto ownTotal = static_cast<std::size_t>(
        std::count_if(set->files.begin(), set->files.end(),
                      [](const RomFile& f) { return f.merge.empty() && f.dump != RomDump::None; }));
    // No archive of its own, and none of its own files in the parent's: the set is not there.
    if (!own->present && (!parent.present || ownMissing.size() == ownTotal)) {
        problems.insert(problems.begin(), mame == token
                                              ? say(Text::MarkNotFound, {token})
                                              : say(Text::MarkNotFoundRenamed, {token, mame}));
    } else {
        // holder is the archive the game was found in: its own, or the parent's for a merged set.
        const SetContents& holder = own->present ? *own : parent;
        if (!ownMissing.empty())
            problems.push_back(say(Text::MarkMissingFrom, {say.files(ownMissing.size()),
                                                           where(holder), named(ownMissing)}));
        if (!parentMissing.empty()) {
            const std::string count = say.files(parentMissing.size());
            // When the parent archive is absent but the set has a parent, the missing files are
            // worded as ones that archive would hold, naming the parent.
            problems.push_back(
                parent.present || set->parent.empty()
                    ? say(Text::MarkMissingFrom,
                          {count, where(parent.present ? parent : holder), named(parentMissing)})
                    : say(Text::MarkParentWouldHold,
                          {count, where(holder), named(parentMissing), set->parent}));
        }
    }
    // Device sets the table does not know are skipped. A device file also counts when it is in the
    // game's own or the parent's archive.
    for (std::string_view device : set->devices) {
        const RomSet* deviceSet = findRomSet(device);
        if (deviceSet == nullptr)
            continue;
        const SetContents& contents = folder.set(std::string(device));
        std::vector<std::string_view> missing;
        for (const RomFile& file : deviceSet->files) {
            if (file.dump != RomDump::None && !holds(contents, file.name) && !holds(*own, file.name)
                && !holds(parent, file.name))
                missing.push_back(file.name);
        }
        if (missing.empty())
            continue;
        if (contents.present)
            problems.push_back(say(Text::MarkMissingFrom,
                                   {say.files(missing.size()), shown(contents), named(missing)}));
        else
            problems.push_back(say(device.starts_with("qsound") ? Text::MarkQSoundMissing
                                                                : Text::MarkDeviceMissing,
                                   {device}));
    }
    if (!problems.empty()) {
        // The problems are joined with "; " into one text, and any problem makes the mark not
        // found.
        std::string text;
        for (const std::string& problem : problems)
            text += (text.empty() ? "" : "; ") + problem;
        return {false, text};
    }
    // With no archive of its own, the set was found merged in the parent's.
    if (!own->present)
        return {true, say(Text::MarkFoundMerged, {shown(parent)})};
    if (parent.present)
        return {true, say(Text::MarkFoundWithParent, {where(*own), shown(parent)})};
    return {true, say(Text::MarkFound, {where(*own)})};
}

} // namespace

std::filesystem::path romFolderFor(const std::filesystem::path& programDir, const char* pathValue)
{
    return romPlaceFor(programDir, pathValue).roms;
}

// The print joins the emulator's path with its lstat and its stat (the link and what it points
// to), then the stat of roms. When no emulator is found, both print and roms stay empty.
RomPlace romPlaceFor(const std::filesystem::path& programDir, const char* pathValue)
{
    const ProgramLookup lookup =
        findProgram("cps2mame.exe", programSearchPlaces(programDir, pathValue));
    RomPlace place;
    // Returns "-" when stat fails. Otherwise it joins device, inode, mode, size and modification
    // time, so a replaced or touched file changes the print.
    auto printOf = [](const std::filesystem::path& path, bool follow) {
        struct stat st {};
        if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
            return std::string("-");
        return std::to_string(st.st_dev) + "/" + std::to_string(st.st_ino) + "/"
               + std::to_string(st.st_mode) + "/" + std::to_string(st.st_size) + "/"
               + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    };
    place.print = lookup.found.string();
    if (!lookup.found.empty()) {
        place.roms = lookup.found.parent_path() / "roms";
        place.print += "|" + printOf(lookup.found, false) + "|" + printOf(lookup.found, true) + "|"
                       + printOf(place.roms, true);
    }
    return place;
}

std::optional<RomMarks> markGames(const std::filesystem::path& roms, const Wording& wording)
{
    struct stat st {};
    // Anything that is not an existing directory gives nullopt before any set is read.
    if (roms.empty() || ::stat(roms.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    RomFolderView folder(roms);
    RomMarks marks;
    bool anySet = false;
    for (const GameEntry& entry : kCatalogue) {
        const std::string token(romsetOf(entry.token));
        marks.games.push_back(markGame(token, folder, wording));
        const std::string mame(mameSetName(token));
        const RomSet* set = findRomSet(mame);
        // A game counts when its archive is present under either name, or when its parent's
        // archive is.
        anySet = anySet || folder.set(token).present || folder.set(mame).present
                 || (set != nullptr && !set->parent.empty()
                     && folder.set(std::string(set->parent)).present);
    }
    if (!anySet)
        return std::nullopt;
    marks.sources = folder.sources();
    return marks;
}

} // namespace tarvenor
