#include "platform/roms/rom_listing.h"

#include "platform/roms/entry_name.h"
#include "platform/roms/zip_directory.h"

#include <archive.h>
#include <archive_entry.h>
#include <nettle/sha1.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {
namespace {

// No ROM of these sets comes near; anything larger is not read whole for a checksum.
constexpr std::uint64_t kLargestRom = 64u << 20;

std::string reasonOf(struct archive* reader)
{
    const char* reason = ::archive_error_string(reader);
    return reason ? reason : "unreadable";
}

/// The CRC-32 of an open file, read to its end; false on a read error.
bool crcOf(int fd, std::uint32_t& crc)
{
    uLong value = ::crc32(0L, Z_NULL, 0);
    std::array<unsigned char, 65536> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        value = ::crc32(value, buffer.data(), static_cast<uInt>(n));
    }
    crc = static_cast<std::uint32_t>(value);
    return true;
}

/// Data as it is read, summed up as SHA1.
class Sha1 {
public:
    Sha1() { ::sha1_init(&m_context); }
    void add(const void* data, std::size_t size)
    {
        ::sha1_update(&m_context, size, static_cast<const std::uint8_t*>(data));
    }
    std::string hex()
    {
        std::array<std::uint8_t, SHA1_DIGEST_SIZE> digest{};
        ::sha1_digest(&m_context, digest.size(), digest.data());
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        for (const std::uint8_t byte : digest) {
            text += kDigits[byte >> 4];
            text += kDigits[byte & 15];
        }
        return text;
    }

private:
    sha1_ctx m_context{};
};

/// The SHA1 of what read(buffer, size) gives (the bytes read, 0 at the end, < 0 on a failure)
/// until its end; kUnreadableData on a failure, or past the largest ROM. With crc, its CRC-32 too.
template <typename Read> std::string sha1Through(Read read, std::uint32_t* crc = nullptr)
{
    std::array<unsigned char, 65536> buffer{};
    Sha1 sha1;
    uLong sum = ::crc32(0L, Z_NULL, 0);
    std::uint64_t total = 0;
    for (;;) {
        const auto n = read(buffer.data(), buffer.size());
        if (n == 0) {
            if (crc)
                *crc = static_cast<std::uint32_t>(sum);
            return sha1.hex();
        }
        if (n < 0 || total > kLargestRom)
            return std::string(kUnreadableData);
        sha1.add(buffer.data(), static_cast<std::size_t>(n));
        if (crc)
            sum = ::crc32(sum, buffer.data(), static_cast<uInt>(n));
        total += static_cast<std::uint64_t>(n);
    }
}

std::string statPrint(const struct stat& st)
{
    return std::to_string(st.st_dev) + "/" + std::to_string(st.st_ino) + "/"
           + std::to_string(st.st_size) + "/" + std::to_string(st.st_mtim.tv_sec) + "."
           + std::to_string(st.st_mtim.tv_nsec);
}

/// The first entry of set named name that is not read through yet, of crc where one is, or
/// nullptr.
FoundEntry* entryNamed(FoundSet& set, std::string_view name,
                       std::optional<std::uint32_t> crc = std::nullopt)
{
    FoundEntry* first = nullptr;
    for (FoundEntry& entry : set.entries) {
        if (entry.name != name || !entry.sha1.empty())
            continue;
        if (!crc || entry.crc == *crc)
            return &entry;
        if (first == nullptr)
            first = &entry;
    }
    return first;
}

void readThroughZip(FoundSet& set)
{
    // As MAME reads it: by its central directory, one entry after another, never the whole
    // directory at once: however many entries the archive holds, only the one being read is in
    // memory.
    ZipDirectory zip(set.where);
    ZipDirectoryEntry header;
    while (zip.next(header)) {
        const std::string name = lowerBaseName(header.name);
        if (name.empty() || header.name.back() == '/')
            continue; // a folder entry
        FoundEntry* entry = entryNamed(set, name, header.crc);
        if (entry == nullptr) {
            // Listed under another name: libzip gives a name of an old code page in UTF-8. MAME
            // finds such an entry by its CRC, and the listing kept it for that.
            const auto byCrc =
                std::find_if(set.entries.begin(), set.entries.end(), [&](const FoundEntry& e) {
                    return e.sha1.empty() && e.crc == header.crc && e.size == header.size;
                });
            if (byCrc == set.entries.end())
                continue;
            entry = &*byCrc;
        }
        if (!zip.startData(header)) {
            entry->sha1 = kUnreadableData;
            continue;
        }
        std::uint32_t crc = 0;
        std::string sha1 = sha1Through(
            [&](unsigned char* into, std::size_t size) { return zip.readData(into, size); }, &crc);
        // Data that does not sum to the CRC its directory gives cannot be what MAME reads.
        entry->sha1 = sha1 != kUnreadableData && entry->crc == crc ? std::move(sha1)
                                                                   : std::string(kUnreadableData);
    }
}

void readThroughSevenZip(FoundSet& set)
{
    struct archive* reader = ::archive_read_new();
    ::archive_read_support_format_7zip(reader);
    if (::archive_read_open_filename(reader, set.where.c_str(), 65536) != ARCHIVE_OK) {
        ::archive_read_free(reader);
        return;
    }
    archive_entry* header = nullptr;
    while (::archive_read_next_header(reader, &header) == ARCHIVE_OK) {
        const char* path = ::archive_entry_pathname(header);
        FoundEntry* entry = ::archive_entry_filetype(header) == AE_IFREG
                                ? entryNamed(set, lowerBaseName(path ? path : ""))
                                : nullptr;
        if (entry == nullptr)
            continue;
        entry->sha1 = sha1Through([&](unsigned char* into, std::size_t size) {
            return ::archive_read_data(reader, into, size);
        });
    }
    ::archive_read_free(reader);
}

void readThroughFolder(FoundSet& set)
{
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(set.where, ec)) {
        FoundEntry* entry = entryNamed(set, item.path().filename().string());
        if (entry == nullptr)
            continue;
        const int fd = ::open(item.path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            entry->sha1 = kUnreadableData;
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        entry->sha1 = sha1Through([&](unsigned char* into, std::size_t size) {
            ssize_t n = 0;
            while ((n = ::read(fd, into, size)) < 0 && errno == EINTR) {
            }
            return n;
        });
        ::close(fd);
    }
}

} // namespace

bool readThroughDone(const FoundSet& set)
{
    // A place that could not even be listed has nothing more to read.
    return !set.present || !set.failure.empty()
           || std::all_of(set.entries.begin(), set.entries.end(),
                          [](const FoundEntry& e) { return !e.sha1.empty(); });
}

std::string contentPrint(const std::filesystem::path& place, bool folder)
{
    struct stat st {};
    if (::stat(place.c_str(), &st) != 0 || (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)))
        return {};
    std::string print = statPrint(st);
    if (!folder)
        return print;
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(place, ec)) {
        // A link's own print and its target's: either may change.
        struct stat link {};
        struct stat file {};
        if (::lstat(item.path().c_str(), &link) != 0)
            continue;
        std::string entry = item.path().filename().string() + "=" + statPrint(link);
        if (S_ISLNK(link.st_mode))
            entry += ">" + (::stat(item.path().c_str(), &file) == 0 ? statPrint(file) : "-");
        files.push_back(std::move(entry));
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        print += "|" + file;
    return print;
}

void readThrough(FoundSet& set)
{
    if (!set.present || !set.failure.empty())
        return;
    if (!set.archive)
        readThroughFolder(set);
    else if (set.where.extension() == ".7z")
        readThroughSevenZip(set);
    else
        readThroughZip(set);
    // An entry the archive did not give again (a name twice) is no less unread.
    for (FoundEntry& entry : set.entries) {
        if (entry.sha1.empty())
            entry.sha1 = kUnreadableData;
    }
}

FoundSet listZip(const std::filesystem::path& zip)
{
    FoundSet set;
    set.where = zip;
    struct stat st {};
    if (::stat(zip.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return set;
    set.present = true;
    int error = 0;
    zip_t* archive = ::zip_open(zip.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        zip_error_t reason;
        ::zip_error_init_with_code(&reason, error);
        set.failure = ::zip_error_strerror(&reason);
        ::zip_error_fini(&reason);
        return set;
    }
    const zip_int64_t count = ::zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t entry;
        ::zip_stat_init(&entry);
        if (::zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &entry) != 0
            || (entry.valid & ZIP_STAT_NAME) == 0)
            continue;
        const std::string_view name(entry.name);
        if (name.empty() || name.back() == '/')
            continue; // a folder entry
        set.entries.push_back({lowerBaseName(name),
                               (entry.valid & ZIP_STAT_SIZE) ? entry.size : 0,
                               (entry.valid & ZIP_STAT_CRC) ? entry.crc : 0,
                               {}});
    }
    ::zip_discard(archive);
    return set;
}

FoundSet listSevenZip(const std::filesystem::path& sevenZip)
{
    FoundSet set;
    set.where = sevenZip;
    struct stat st {};
    if (::stat(sevenZip.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return set;
    set.present = true;
    struct archive* reader = ::archive_read_new();
    ::archive_read_support_format_7zip(reader);
    if (::archive_read_open_filename(reader, sevenZip.c_str(), 65536) != ARCHIVE_OK) {
        set.failure = reasonOf(reader);
        ::archive_read_free(reader);
        return set;
    }
    archive_entry* header = nullptr;
    int status = ARCHIVE_OK;
    while ((status = ::archive_read_next_header(reader, &header)) == ARCHIVE_OK) {
        if (::archive_entry_filetype(header) != AE_IFREG)
            continue;
        FoundEntry entry;
        entry.name =
            lowerBaseName(::archive_entry_pathname(header) ? ::archive_entry_pathname(header) : "");
        uLong crc = ::crc32(0L, Z_NULL, 0);
        std::array<unsigned char, 65536> buffer{};
        la_ssize_t n = 0;
        while ((n = ::archive_read_data(reader, buffer.data(), buffer.size())) > 0
               && entry.size <= kLargestRom) {
            crc = ::crc32(crc, buffer.data(), static_cast<uInt>(n));
            entry.size += static_cast<std::uint64_t>(n);
        }
        if (n < 0) {
            set.failure = reasonOf(reader);
            break;
        }
        entry.crc = static_cast<std::uint32_t>(crc);
        // One past the largest ROM is read no further: its header says how long it is.
        if (::archive_entry_size_is_set(header))
            entry.size = static_cast<std::uint64_t>(::archive_entry_size(header));
        set.entries.push_back(std::move(entry));
    }
    if (status == ARCHIVE_FATAL && set.failure.empty())
        set.failure = reasonOf(reader);
    ::archive_read_free(reader);
    return set;
}

FoundSet listFolder(const std::filesystem::path& folder)
{
    FoundSet set;
    set.where = folder;
    set.archive = false;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return set;
    set.present = true;
    for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
        // As MAME on Linux opens a folder's file: by its exact name, through a symbolic link.
        // Only a regular file (a link's target included) is read; a FIFO does not block the open.
        const int fd = ::open(item.path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        FoundEntry entry;
        entry.name = item.path().filename().string();
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            entry.size = static_cast<std::uint64_t>(st.st_size);
            if (entry.size <= kLargestRom && !crcOf(fd, entry.crc))
                set.failure = item.path().filename().string() + ": " + std::strerror(errno);
            set.entries.push_back(std::move(entry));
        }
        ::close(fd);
    }
    if (ec)
        set.failure = ec.message();
    return set;
}

} // namespace tarvenor
