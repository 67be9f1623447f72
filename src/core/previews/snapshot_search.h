#pragma once

#include "core/previews/snapshot_pack_index.h"
#include "core/previews/snapshot_places.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvenor {

/// One picture that may show a title: a file of a snapshot folder, or a file in a pack.
struct SnapshotPicture {
    std::filesystem::path file; ///< the file, or the pack that holds it
    std::string inPack;         ///< its path inside the pack; empty for a file of a folder

    /// Where it is, as one path: a pack's file as if the pack were its folder.
    std::filesystem::path where() const { return inPack.empty() ? file : file / inPack; }
    bool operator==(const SnapshotPicture&) const = default;
};

/// The pictures that may show a title, best first. For each of names in turn (a set, then its
/// parent), in each snapshot folder and then in its packs (folder.zip, folder.7z): the pictures
/// numbered in <name>/, highest number first (the latest snapshot), then <name>.png (or .jpg,
/// .jpeg, .gif). Folders are listed now; packs
/// through index. Nothing is opened beyond that, so a picture that cannot be shown is taken as none
/// by whoever shows it.
std::vector<SnapshotPicture> snapshotCandidates(const SnapshotPlaces& places,
                                                std::span<const std::string> names,
                                                SnapshotPackIndex& index);

/// The same pictures in the same order, handed to visit as they are found: a folder's before its
/// packs are looked at, so that a picture found early needs no pack read.
void visitSnapshotCandidates(const SnapshotPlaces& places, std::span<const std::string> names,
                             SnapshotPackIndex& index,
                             const std::function<void(const SnapshotPicture&)>& visit);

/// The bytes of a picture kept in a pack, when it holds no more than most; nullopt otherwise,
/// and for a picture of a folder (its file is read as it is).
std::optional<std::string> readPackedSnapshot(const SnapshotPicture& picture, std::size_t most);

} // namespace tarvenor
