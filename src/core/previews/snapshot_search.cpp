/*
 * Lists the pictures that may show a title, for each name in turn and each snapshot folder. For
 * each folder it offers the numbered files of the <name> subfolder, highest number first, then the
 * single files <name>.png, .jpg, .jpeg and .gif. It then offers the same inside the folder's .zip
 * and .7z packs. Folders are listed and stat'ed here, while a pack's contents come from the
 * SnapshotPackIndex. visitSnapshotCandidates hands each source's pictures to the visitor as soon
 * as that source has been looked at, and snapshotCandidates gathers them all. readPackedSnapshot
 * reads a packed picture's bytes through readPackFile.
 */
#include "core/previews/snapshot_search.h"

#include "platform/pictures/picture_pack.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sys/stat.h>

namespace tarvenor {
namespace {

// The order here is the order in which single pictures named after a set are offered, both in
// folders and in packs.
constexpr std::string_view kExtensions[] = {".png", ".jpg", ".jpeg", ".gif"};

// MAME numbers a set's snapshots 0000, 0001...; more digits than this are no number it wrote.
constexpr std::size_t kLongestNumber = 9;

/// The number of a numbered picture's file name ("0003.png": 3); nullopt for any other name.
std::optional<unsigned long> pictureNumber(std::string_view fileName)
{
    // Names that isPictureName refuses are dropped before the stem is looked at.
    if (!isPictureName(fileName))
        return std::nullopt;
    // The stem is everything before the last dot: "0003.png" gives "0003".
    const std::string_view stem = fileName.substr(0, fileName.rfind('.'));
    // Only 1 to 9 digits pass, so "12a.png" and "-1.png" give nullopt. Nine digits stay below even
    // a 32-bit unsigned long, so stoul cannot go out of range.
    if (stem.empty() || stem.size() > kLongestNumber
        || !std::all_of(stem.begin(), stem.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return std::stoul(std::string(stem));
}

struct Numbered {
    unsigned long number;
    std::string name;
};

/// Highest number first; the same number by name, so the order never depends on the listing's.
void newestFirst(std::vector<Numbered>& pictures)
{
    // Equal numbers are ordered by name: "0003.png" and "3.png" are both 3, and "0003.png" comes
    // first.
    std::sort(pictures.begin(), pictures.end(), [](const Numbered& a, const Numbered& b) {
        return a.number != b.number ? a.number > b.number : a.name < b.name;
    });
}

// Appends the numbered pictures of folder/name/ newest first, then any of folder/name.png, .jpg,
// .jpeg and .gif that exist.
void fromFolder(const std::filesystem::path& folder, const std::string& name,
                std::vector<SnapshotPicture>& out)
{
    std::vector<Numbered> numbered;
    std::error_code ec;
    // With ec, a missing or unreadable subfolder ends the loop at once with nothing found. An
    // error partway through stops the listing but keeps what was already seen.
    for (std::filesystem::directory_iterator it(folder / name, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (const auto number = pictureNumber(file))
            numbered.push_back({*number, file});
    }
    newestFirst(numbered);
    for (const Numbered& picture : numbered)
        out.push_back({folder / name / picture.name, {}});
    for (const std::string_view extension : kExtensions) {
        const std::filesystem::path file = folder / (name + std::string(extension));
        struct stat st {};
        // stat follows links, and only regular files count, so a directory named sf2.png is passed
        // over.
        if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            out.push_back({file, {}});
    }
}

// Does what fromFolder does for one pack, using the index's list of the pack's entries instead of
// the disk.
void fromPack(const std::filesystem::path& pack, const std::string& name, SnapshotPackIndex& index,
              std::vector<SnapshotPicture>& out)
{
    const std::vector<std::string>& pictures = index.picturesIn(pack);
    // A pack that the index lists no pictures in adds nothing.
    if (pictures.empty())
        return;
    std::vector<Numbered> numbered;
    const std::string prefix = name + "/";
    for (const std::string& picture : pictures) {
        if (!picture.starts_with(prefix))
            continue;
        // The number is read from the part after "name/". "sf2/0002.png" gives 2, while
        // "sf2/x/0001.png" leaves "x/0001" as its stem, which is not all digits, so it is dropped.
        if (const auto number = pictureNumber(std::string_view(picture).substr(prefix.size())))
            numbered.push_back({*number, picture});
    }
    newestFirst(numbered);
    for (const Numbered& picture : numbered)
        out.push_back({pack, picture.name});
    for (const std::string_view extension : kExtensions) {
        const std::string single = name + std::string(extension);
        if (std::find(pictures.begin(), pictures.end(), single) != pictures.end())
            out.push_back({pack, single});
    }
}

} // namespace

void visitSnapshotCandidates(const SnapshotPlaces& places, std::span<const std::string> names,
                             SnapshotPackIndex& index,
                             const std::function<void(const SnapshotPicture&)>& visit)
{
    std::vector<SnapshotPicture> found;
    // Hands over what one source found and empties the list, so each picture is visited once and
    // the next source starts clean.
    const auto hand = [&] {
        for (const SnapshotPicture& picture : found)
            visit(picture);
        found.clear();
    };
    for (const std::string& name : names) {
        // A name that could leave the folder names no set.
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
            continue;
        // Every folder is tried for a name before the next name (the parent) is tried at all.
        for (const std::filesystem::path& folder : places.folders) {
            fromFolder(folder, name, found);
            hand();
            // += appends to the whole path, so folder "snap" gives the packs "snap.zip" and
            // "snap.7z" beside it.
            for (const char* extension : {".zip", ".7z"}) {
                std::filesystem::path pack = folder;
                pack += extension;
                fromPack(pack, name, index, found);
                hand();
            }
        }
    }
}

std::vector<SnapshotPicture> snapshotCandidates(const SnapshotPlaces& places,
                                                std::span<const std::string> names,
                                                SnapshotPackIndex& index)
{
    std::vector<SnapshotPicture> out;
    // Gathers the visited pictures, which keeps the same order as visitSnapshotCandidates.
    visitSnapshotCandidates(places, names, index,
                            [&](const SnapshotPicture& picture) { out.push_back(picture); });
    return out;
}

std::optional<std::string> readPackedSnapshot(const SnapshotPicture& picture, std::size_t most)
{
    // A folder's picture has no pack to read from, so it gives nullopt.
    if (picture.inPack.empty())
        return std::nullopt;
    return readPackFile(picture.file, picture.inPack, most);
}

} // namespace tarvenor
