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

/// What the player knows a device set as.
std::string deviceLabel(std::string_view device)
{
    return device.starts_with("qsound") ? "QSound set" : "device set";
}

class RomFolderView {
public:
    explicit RomFolderView(std::filesystem::path roms) : m_roms(std::move(roms)) {}

    const SetContents& set(const std::string& name)
    {
        auto it = m_sets.find(name);
        if (it == m_sets.end())
            it = m_sets.emplace(name, readSetContents(m_roms, name)).first;
        return it->second;
    }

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

bool holds(const SetContents& set, std::string_view file)
{
    if (!set.present || file.empty())
        return false;
    return std::find(set.files.begin(), set.files.end(), asciiLower(file)) != set.files.end();
}

std::string shown(const SetContents& set)
{
    return "roms/" + set.where.filename().string();
}

std::string files(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

RomMark markGame(const std::string& token, RomFolderView& folder)
{
    const std::string mame(mameSetName(token));
    const RomSet* set = findRomSet(mame);
    if (set == nullptr)
        return {false, "MAME 0.251 has no set " + mame};
    // The game's own archive counts under the catalogue's name or MAME's.
    const SetContents* own = &folder.set(token);
    if (!own->present && mame != token)
        own = &folder.set(mame);
    static const SetContents kNone;
    const SetContents& parent = set->parent.empty() ? kNone : folder.set(std::string(set->parent));

    std::vector<std::string> problems;
    for (const SetContents* read : {own, &parent}) {
        if (read->present && !read->failure.empty())
            problems.push_back(shown(*read) + " cannot be read: " + read->failure);
    }
    std::size_t ownMissing = 0;
    std::size_t parentMissing = 0;
    for (const RomFile& file : set->files) {
        const bool found = holds(*own, file.name) || holds(*own, file.merge)
                           || holds(parent, file.name) || holds(parent, file.merge);
        if (!found)
            ++(file.merge.empty() ? ownMissing : parentMissing);
    }
    const auto ownTotal = static_cast<std::size_t>(std::count_if(
        set->files.begin(), set->files.end(), [](const RomFile& f) { return f.merge.empty(); }));
    // No archive of its own, and none of its own files in the parent's: the set is not there.
    if (!own->present && (!parent.present || ownMissing == ownTotal)) {
        problems.insert(problems.begin(), "ROM set " + token + " not found in roms/");
    } else {
        const SetContents& holder = own->present ? *own : parent;
        if (ownMissing > 0)
            problems.push_back(files(ownMissing) + " missing from " + shown(holder));
        if (parentMissing > 0) {
            problems.push_back(parent.present || set->parent.empty()
                                   ? files(parentMissing) + " missing from "
                                         + shown(parent.present ? parent : holder)
                                   : files(parentMissing) + " missing from " + shown(holder)
                                         + "; its parent set " + std::string(set->parent)
                                         + " would hold them");
        }
    }
    for (std::string_view device : set->devices) {
        const RomSet* deviceSet = findRomSet(device);
        if (deviceSet == nullptr)
            continue;
        const SetContents& contents = folder.set(std::string(device));
        std::size_t missing = 0;
        for (const RomFile& file : deviceSet->files) {
            if (!holds(contents, file.name) && !holds(*own, file.name) && !holds(parent, file.name))
                ++missing;
        }
        if (missing == 0)
            continue;
        problems.push_back(contents.present ? files(missing) + " missing from " + shown(contents)
                                            : "the " + deviceLabel(device) + " "
                                                  + std::string(device) + " is missing");
    }
    if (!problems.empty()) {
        std::string text;
        for (const std::string& problem : problems)
            text += (text.empty() ? "" : "; ") + problem;
        return {false, text};
    }
    std::string where = own->present ? shown(*own) : shown(parent) + " (merged)";
    if (own->present && parent.present)
        where += ", with its parent set in " + shown(parent);
    return {true, "ROM set found: " + where};
}

} // namespace

std::filesystem::path romFolderFor(const std::filesystem::path& programDir, const char* pathValue)
{
    const ProgramLookup lookup =
        findProgram("cps2mame.exe", programSearchPlaces(programDir, pathValue));
    return lookup.found.empty() ? std::filesystem::path() : lookup.found.parent_path() / "roms";
}

std::optional<RomMarks> markGames(const std::filesystem::path& roms)
{
    struct stat st {};
    if (roms.empty() || ::stat(roms.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    RomFolderView folder(roms);
    RomMarks marks;
    bool anySet = false;
    for (const GameEntry& entry : kCatalogue) {
        const std::string token(romsetOf(entry.token));
        marks.games.push_back(markGame(token, folder));
        const std::string mame(mameSetName(token));
        const RomSet* set = findRomSet(mame);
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
