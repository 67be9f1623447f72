#include "platform/roms/rom_listing.h"

#include "platform/roms/entry_name.h"

#include <archive.h>
#include <archive_entry.h>
#include <zip.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

} // namespace

FoundSet listZip(const std::filesystem::path& zip)
{
    FoundSet set;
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
        set.entries.push_back({lowerBaseName(name), (entry.valid & ZIP_STAT_SIZE) ? entry.size : 0,
                               (entry.valid & ZIP_STAT_CRC) ? entry.crc : 0});
    }
    ::zip_discard(archive);
    return set;
}

FoundSet listSevenZip(const std::filesystem::path& sevenZip)
{
    FoundSet set;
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
        FoundEntry entry{lowerBaseName(
            ::archive_entry_pathname(header) ? ::archive_entry_pathname(header) : "")};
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
    set.archive = false;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return set;
    set.present = true;
    for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
        const int fd = ::open(item.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        FoundEntry entry{lowerBaseName(item.path().filename().string())};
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
