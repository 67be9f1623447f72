#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarvenor {

/// The program that reads the player's snapshots for the launcher, installed beside it.
inline constexpr std::string_view kSnapshotReaderName = "tarvenor-snapshot-reader";

/// A snapshot is a few hundred kilobytes; a picture larger than this is not read.
inline constexpr std::size_t kLargestSnapshot = 32u << 20;

/// What the snapshot reader says first of a title: what the preview's tip needs whether or not
/// a picture is found.
struct SnapshotHead {
    bool mame = false;                    ///< the snapshots are MAME's, through the adapter
    std::filesystem::path snapshotFolder; ///< the first snapshot folder; empty for none
    bool withoutBlank = false;            ///< snaps/<romset>.gif is there, without the blank
};

/// One picture that may show the title, in the order they are tried, with its bytes as read.
struct SnapshotBytes {
    std::filesystem::path where; ///< where it is, as the tip names it
    std::string bytes;
};

/// The reader writes its head, then each picture, each record as one field (its length, a line
/// break, and the record), so that they can be taken off a pipe as they come.
std::string framedSnapshotRecord(const SnapshotHead& head);
std::string framedSnapshotRecord(const SnapshotBytes& picture);

/// One record read back; nullopt when the bytes are no record.
using SnapshotRecord = std::variant<SnapshotHead, SnapshotBytes>;
std::optional<SnapshotRecord> decodeSnapshotRecord(std::string_view bytes);

} // namespace tarvenor
