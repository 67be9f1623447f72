#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenor {

/// A file as a place where MAME looks lists it: an entry of an archive's directory, or a file of
/// a folder.
struct FoundEntry {
    /// Without folders; an archive's entry lower case (MAME matches those without regard to
    /// case), a folder's file as named (matched exactly).
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::string sha1; ///< 40 lower-case hex digits once its data was read through; "" before
};

/// What the place named for one set holds: its archive, or its folder. MAME finds an archive's
/// entry by its CRC whatever its name, and a folder's file only by its name.
struct FoundSet {
    std::filesystem::path where; ///< the archive or folder
    bool present = false;
    bool archive = true;
    std::vector<FoundEntry> entries;
    std::string failure; ///< why it could not be read; empty when it was
};

/// What an entry's sha1 holds when its data could not be read through: never the table's.
inline constexpr std::string_view kUnreadableData = "-";

/// Whether every entry's data has been read through.
bool readThroughDone(const FoundSet& set);

/// What identifies a place's contents without opening anything: for an archive, its device,
/// inode, size and modification time; for a folder, those of each file in it. Empty when there
/// is no such archive (a regular file) or folder.
std::string contentPrint(const std::filesystem::path& place, bool folder);

/// A zip's entries with the size and CRC-32 its central directory records: nothing is
/// decompressed. Not present when there is no such file.
FoundSet listZip(const std::filesystem::path& zip);

/// A 7z's entries: its headers give no CRC that libarchive shows, so each entry is decompressed
/// once to compute it. Not present when there is no such file.
FoundSet listSevenZip(const std::filesystem::path& sevenZip);

/// A folder's files, each read once to compute its CRC-32. Not present when there is no such
/// folder.
FoundSet listFolder(const std::filesystem::path& folder);

/// Reads the data of every entry of set through once (decompressing an archive's), and sets
/// each entry's SHA1; an entry that cannot be read gets kUnreadableData.
void readThrough(FoundSet& set);

} // namespace tarvenor
