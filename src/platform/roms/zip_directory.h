#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>
#include <zlib.h>

namespace tarvenor {

/// One entry as a zip's central directory records it.
struct ZipDirectoryEntry {
    std::string name; ///< as stored, folders included
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localOffset = 0; ///< of its local header
};

/// A zip read as MAME reads it: through its central directory (the local headers give only where
/// the data starts), one entry at a time, so that however many entries it holds, only one is in
/// memory.
class ZipDirectory {
public:
    explicit ZipDirectory(const std::filesystem::path& zip);
    ~ZipDirectory();
    ZipDirectory(const ZipDirectory&) = delete;
    ZipDirectory& operator=(const ZipDirectory&) = delete;

    /// Whether the file is a zip whose central directory was found.
    bool opened() const { return m_open; }

    /// The next entry; false at the directory's end, or where it is damaged.
    bool next(ZipDirectoryEntry& entry);

    /// Starts reading entry's data; false when it cannot be (encrypted, damaged, or compressed
    /// other than stored or deflated).
    bool startData(const ZipDirectoryEntry& entry);
    /// The next piece of the started entry's data, decompressed: the bytes given, 0 at its end,
    /// < 0 when it cannot be read or is not as long as the directory says.
    long readData(unsigned char* into, std::size_t size);

private:
    /// Bytes [offset, offset + size) of the file, from a window read ahead; nullptr past its end.
    const unsigned char* bytesAt(std::uint64_t offset, std::size_t size);
    bool findDirectory();

    int m_fd = -1;
    bool m_open = false;
    std::uint64_t m_fileSize = 0;
    std::vector<unsigned char> m_window;
    std::uint64_t m_windowAt = 0;
    std::uint64_t m_at = 0;   ///< the next directory record
    std::uint64_t m_end = 0;  ///< the directory's end
    std::uint64_t m_left = 0; ///< records still to read

    // The entry being read.
    bool m_deflated = false;
    bool m_ended = true;
    std::uint64_t m_dataAt = 0;
    std::uint64_t m_dataLeft = 0; ///< compressed bytes not yet taken
    std::uint64_t m_outLeft = 0;  ///< bytes still to give
    bool m_inflating = false;
    z_stream m_inflate{};
    std::vector<unsigned char> m_in;
};

} // namespace tarvenor
