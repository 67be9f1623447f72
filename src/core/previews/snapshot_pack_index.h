#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenor {

/// The pictures in snapshot packs, each pack's directory read once and kept in the user's state
/// folder with the pack's print (device, inode, size, modification time): an unchanged pack is
/// not read again, not even at the next start. Only the pictures' names are kept.
class SnapshotPackIndex {
public:
    /// An index kept in cacheFile (none when empty); what it holds is read when a pack is first
    /// asked for, so that a search that needs no pack never reads it.
    explicit SnapshotPackIndex(std::filesystem::path cacheFile);

    /// The pictures in pack (paths inside it, as stored); none when there is no such pack or it
    /// cannot be read. Reads the pack's directory unless it is kept unchanged.
    const std::vector<std::string>& picturesIn(const std::filesystem::path& pack);

    /// Writes what was read since the last store to the cache file, whole.
    void store();

    /// An index as encode() wrote it; an empty one for anything else.
    static std::map<std::string, std::pair<std::string, std::vector<std::string>>, std::less<>>
    decode(std::string_view bytes);
    std::string encode() const;

private:
    std::filesystem::path m_cacheFile;
    /// By pack path: the print it was read with, and its pictures.
    std::map<std::string, std::pair<std::string, std::vector<std::string>>, std::less<>> m_packs;
    bool m_changed = false;
    bool m_loaded = false;
};

/// Whether a file name is of a picture the preview shows: .png, .jpg, .jpeg or .gif, in any case.
bool isPictureName(std::string_view name);

/// The index's file in the user's state folder; empty when there is none.
std::filesystem::path snapshotPackIndexFile(bool create);

} // namespace tarvenor
