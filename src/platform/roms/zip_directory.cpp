/*
 * Reads a zip through its central directory: the constructor opens the file and finds the end
 * record (and a zip64 one when present), next walks the directory records one by one, and
 * startData with readData streams one entry's stored or deflated bytes. Every header read goes
 * through the one window that bytesAt keeps, so a pointer it returns holds only until its next
 * call. The order is constructor, then next repeatedly, with startData and readData for any entry
 * in between; readData serves only the entry last started.
 */
#include "platform/roms/zip_directory.h"

#include "platform/files/read_at.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {
namespace {

// The least that bytesAt reads ahead, and the size of the compressed input buffer.
constexpr std::size_t kWindow = 65536;
// What a 32-bit directory field holds when its real figure is in the zip64 extra field.
constexpr std::uint32_t kFull32 = 0xffffffffu;

// Little-endian reads; the caller makes sure the bytes are there.
std::uint16_t u16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(u16(p)) | (static_cast<std::uint32_t>(u16(p + 2)) << 16);
}

std::uint64_t u64(const unsigned char* p)
{
    return static_cast<std::uint64_t>(u32(p)) | (static_cast<std::uint64_t>(u32(p + 4)) << 32);
}

// Zip signatures are "PK" and two bytes: 5,6 end record, 1,2 directory record, 3,4 local header,
// 6,6 zip64 end record, 6,7 zip64 locator.
bool signed4(const unsigned char* p, char a, char b)
{
    return p[0] == 'P' && p[1] == 'K' && p[2] == static_cast<unsigned char>(a)
           && p[3] == static_cast<unsigned char>(b);
}

} // namespace

ZipDirectory::ZipDirectory(const std::filesystem::path& zip)
{
    // O_NONBLOCK keeps the open from waiting on something like a FIFO, which the S_ISREG check
    // then turns away.
    m_fd = ::open(zip.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    m_fileSize = static_cast<std::uint64_t>(st.st_size);
    // On failure m_open stays false and the destructor still closes m_fd.
    m_open = findDirectory();
}

ZipDirectory::~ZipDirectory()
{
    if (m_inflating)
        ::inflateEnd(&m_inflate);
    if (m_fd >= 0)
        ::close(m_fd);
}

const unsigned char* ZipDirectory::bytesAt(std::uint64_t offset, std::size_t size)
{
    // Written as two checks so that offset + size cannot overflow.
    if (offset > m_fileSize || size > m_fileSize - offset)
        return nullptr;
    // The window is reused when it holds the whole span; otherwise it is reread from offset, at
    // least kWindow bytes, capped at the file's end: file 100000, offset 90000, size 46 gives want
    // 10000.
    if (offset < m_windowAt || offset + size > m_windowAt + m_window.size()) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::max(size, kWindow), m_fileSize - offset));
        m_window.resize(want);
        m_windowAt = offset;
        const std::size_t got = readAt(m_fd, static_cast<off_t>(offset), m_window.data(), want);
        // A short read shrinks the window so that later calls see only bytes really read.
        m_window.resize(got);
        if (got < size)
            return nullptr;
    }
    return m_window.data() + (offset - m_windowAt);
}

bool ZipDirectory::findDirectory()
{
    // The end record is in the last 22 bytes and a comment of at most 65535; the last one found
    // from the end is the one read.
    constexpr std::uint64_t kEnd = 22;
    if (m_fileSize < kEnd)
        return false;
    // For a 1000000-byte file, from is 1000000 - 22 - 65535 = 934443, and that whole tail is read
    // as one window.
    const std::uint64_t from = m_fileSize > kEnd + 65535 ? m_fileSize - kEnd - 65535 : 0;
    const unsigned char* tail = bytesAt(from, static_cast<std::size_t>(m_fileSize - from));
    if (tail == nullptr)
        return false;
    // Starts one past the last place a record can begin, m_fileSize - 22, so the loop's first
    // decrement tests that place.
    std::uint64_t end = m_fileSize - kEnd + 1;
    do {
        --end;
        if (signed4(tail + (end - from), 5, 6))
            break;
    } while (end > from);
    const unsigned char* record = tail + (end - from);
    // The scan reached from without finding the signature.
    if (!signed4(record, 5, 6))
        return false;
    std::uint64_t count = u16(record + 10);
    std::uint64_t size = u32(record + 12);
    std::uint64_t at = u32(record + 16);
    // A zip64 end record, found through its locator just before, holds the full figures.
    if (end >= 20) {
        // The 20-byte locator sits just before the end record; its offset 8 gives where the zip64
        // end record is.
        const unsigned char* locator = bytesAt(end - 20, 20);
        if (locator != nullptr && signed4(locator, 6, 7)) {
            const unsigned char* record64 = bytesAt(u64(locator + 8), 56);
            // A locator that points at no zip64 record makes the whole zip unreadable.
            if (record64 == nullptr || !signed4(record64, 6, 6))
                return false;
            count = u64(record64 + 32);
            size = u64(record64 + 40);
            at = u64(record64 + 48);
        }
    }
    if (at > m_fileSize || size > m_fileSize - at)
        return false;
    m_at = at;
    m_end = at + size;
    // The walk stops at whichever comes first: count records or the directory's byte end.
    m_left = count;
    return true;
}

bool ZipDirectory::next(ZipDirectoryEntry& entry)
{
    if (m_left == 0 || m_at >= m_end)
        return false;
    --m_left;
    const unsigned char* record = bytesAt(m_at, 46);
    if (record == nullptr || !signed4(record, 1, 2)) {
        // A damaged record ends the walk for good, since m_left stays 0.
        m_left = 0;
        return false;
    }
    entry.flags = u16(record + 8);
    entry.method = u16(record + 10);
    entry.crc = u32(record + 16);
    entry.compressedSize = u32(record + 20);
    entry.size = u32(record + 24);
    entry.localOffset = u32(record + 42);
    const std::size_t nameLength = u16(record + 28);
    const std::size_t extraLength = u16(record + 30);
    const std::size_t commentLength = u16(record + 32);
    const std::uint64_t at = m_at;
    const unsigned char* rest = bytesAt(at + 46, nameLength + extraLength);
    if (rest == nullptr) {
        m_left = 0;
        return false;
    }
    entry.name.assign(reinterpret_cast<const char*>(rest), nameLength);
    // The zip64 field gives, in this order, each of these that the record gives as all ones.
    for (std::size_t field = 0; field + 4 <= extraLength;) {
        const unsigned char* header = rest + nameLength + field;
        const std::size_t length = u16(header + 2);
        // Header id 1 is the zip64 extended information field.
        if (u16(header) == 1) {
            std::size_t used = 0;
            // Only fields that hold all ones take 8 bytes each: if size and localOffset are all
            // ones but compressedSize is not, the first 8 bytes are the size and the next 8 the
            // offset.
            for (std::uint64_t* value : {&entry.size, &entry.compressedSize, &entry.localOffset}) {
                if (*value == kFull32 && used + 8 <= length
                    && field + 4 + used + 8 <= extraLength) {
                    *value = u64(header + 4 + used);
                    used += 8;
                }
            }
        }
        // A field whose length runs past extraLength ends the loop.
        field += 4 + length;
    }
    m_at = at + 46 + nameLength + extraLength + commentLength;
    return true;
}

bool ZipDirectory::startData(const ZipDirectoryEntry& entry)
{
    // Cleared first, so after a failed start readData reports an end (0) instead of reading on in
    // the previous entry.
    m_outLeft = 0;
    m_dataLeft = 0;
    m_ended = true;
    if ((entry.flags & 1) != 0 || (entry.method != 0 && entry.method != 8))
        return false; // encrypted, or a method MAME does not read either
    const unsigned char* local = bytesAt(entry.localOffset, 30);
    if (local == nullptr || !signed4(local, 3, 4))
        return false;
    // The local header's own name and extra lengths can differ from the directory's, so the data's
    // start comes from the local ones.
    const std::uint64_t dataAt = entry.localOffset + 30 + u16(local + 26) + u16(local + 28);
    if (dataAt > m_fileSize || entry.compressedSize > m_fileSize - dataAt)
        return false;
    m_deflated = entry.method == 8;
    if (!m_deflated && entry.compressedSize != entry.size)
        return false;
    if (m_deflated) {
        m_in.resize(kWindow);
        if (m_inflating)
            ::inflateEnd(&m_inflate);
        m_inflate = z_stream{};
        // Negative window bits mean raw deflate without a zlib header, as zips store it.
        m_inflating = ::inflateInit2(&m_inflate, -MAX_WBITS) == Z_OK;
        if (!m_inflating)
            return false;
    }
    m_dataAt = dataAt;
    m_dataLeft = entry.compressedSize;
    m_outLeft = entry.size;
    m_ended = false;
    return true;
}

long ZipDirectory::readData(unsigned char* into, std::size_t size)
{
    if (m_ended)
        return m_outLeft == 0 ? 0 : -1;
    // Capping at m_outLeft + 1 lets one byte too many show up at the check below: with m_outLeft
    // 0, room is 1, and any byte produced gives -1; 1 << 30 keeps room within uInt.
    const auto room = static_cast<uInt>(std::min<std::uint64_t>({size, m_outLeft + 1, 1u << 30}));
    if (!m_deflated) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(room, m_outLeft));
        if (want == 0) {
            m_ended = true;
            return 0;
        }
        if (readAt(m_fd, static_cast<off_t>(m_dataAt), into, want) != want)
            return -1;
        m_dataAt += want;
        m_outLeft -= want;
        return static_cast<long>(want);
    }
    m_inflate.next_out = into;
    m_inflate.avail_out = room;
    // Loops until at least one byte comes out or the stream ends, refilling the input whenever it
    // runs dry.
    while (m_inflate.avail_out == room) {
        if (m_inflate.avail_in == 0 && m_dataLeft > 0) {
            const auto take =
                static_cast<std::size_t>(std::min<std::uint64_t>(m_in.size(), m_dataLeft));
            if (readAt(m_fd, static_cast<off_t>(m_dataAt), m_in.data(), take) != take)
                return -1;
            m_dataAt += take;
            m_dataLeft -= take;
            m_inflate.next_in = m_in.data();
            m_inflate.avail_in = static_cast<uInt>(take);
        }
        const int status = ::inflate(&m_inflate, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            m_ended = true;
            break;
        }
        if (status != Z_OK)
            return -1; // damaged, or cut short (no input left, no progress)
    }
    const std::uint64_t given = room - m_inflate.avail_out;
    if (given > m_outLeft)
        return -1; // longer than the directory says
    m_outLeft -= given;
    // Giving nothing counts as a clean end only when every byte the directory promised was given.
    if (given == 0)
        return m_outLeft == 0 ? 0 : -1;
    return static_cast<long>(given);
}

} // namespace tarvenor
