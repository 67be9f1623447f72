/*
 * Looks a bare program name up in a list of folders and says where it was found and how it can be
 * started. findProgram walks the places in order and asks classifyProgram about each file that
 * exists. pathSearchPlaces and programSearchPlaces build that list from a PATH value, and
 * findNativeProgram and findWine try several names in turn over it.
 */
#include "platform/processes/program_search.h"

#include <sys/stat.h>

namespace tarvenor {

ProgramLookup findProgram(const std::string& name, const std::vector<std::filesystem::path>& places)
{
    ProgramLookup lookup;
    for (const std::filesystem::path& dir : places) {
        const std::filesystem::path candidate = dir / name;
        struct stat st {};
        // A name that stat cannot reach is no candidate at all, so it never becomes the reason.
        if (::stat(candidate.c_str(), &st) != 0)
            continue;
        const ProgramFile file = classifyProgram(candidate);
        if (file.kind != ProgramKind::Unusable) {
            lookup.found = candidate;
            lookup.kind = file.kind;
            lookup.machine = file.machine;
            return lookup;
        }
        // The first unusable file is the one a user most likely meant; the search goes on.
        if (lookup.reason.empty())
            lookup.reason = candidate.string() + " " + file.reason;
    }
    // Reached with an empty reason only when no candidate existed in any place.
    if (lookup.reason.empty())
        lookup.reason = "not found";
    return lookup;
}

std::vector<std::filesystem::path> pathSearchPlaces(const char* pathValue)
{
    std::vector<std::filesystem::path> places;
    if (pathValue == nullptr)
        return places;
    // For "/usr/bin::bin:/opt" the entries are "/usr/bin", "", "bin" and "/opt"; only /usr/bin and
    // /opt are kept.
    std::string_view rest = pathValue;
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        // An empty or relative entry would mean the current directory: never searched.
        if (!entry.empty() && entry.front() == '/')
            places.emplace_back(std::string(entry));
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return places;
}

std::vector<std::filesystem::path> programSearchPlaces(const std::filesystem::path& programDir,
                                                       const char* pathValue)
{
    // The program directory goes first, as given, so it wins over every PATH entry.
    std::vector<std::filesystem::path> places{programDir};
    for (std::filesystem::path& place : pathSearchPlaces(pathValue))
        places.push_back(std::move(place));
    return places;
}

std::filesystem::path findNativeProgram(std::initializer_list<const char*> names,
                                        const std::vector<std::filesystem::path>& places)
{
    for (const char* name : names) {
        // Names are the outer loop: the first name found in any place wins over a later name found
        // sooner.
        const ProgramLookup lookup = findProgram(name, places);
        if (lookup.kind == ProgramKind::Native)
            return lookup.found;
    }
    return {};
}

std::filesystem::path findWine(const char* pathValue)
{
    // Debian's wine package installs "wine"; a bare wine64 install may only have "wine64".
    return findNativeProgram({"wine", "wine64"}, pathSearchPlaces(pathValue));
}

} // namespace tarvenor
