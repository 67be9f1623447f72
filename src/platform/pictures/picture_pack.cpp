/*
 * Lists and reads the files inside picture packs, using libarchive for names ending in ".7z" and
 * libzip for every other name. Both entry points first check with stat that a regular file is
 * there. listPack keeps "no pack" (present false) apart from "pack unreadable" (present true,
 * failure set). readPackFile returns bytes only when the whole entry was read within the caller's
 * limit, and otherwise returns nullopt without saying why.
 */
#include "platform/pictures/picture_pack.h"

#include <archive.h>
#include <archive_entry.h>
#include <zip.h>

#include <sys/stat.h>

namespace tarvenor {
namespace {

// The extension must match exactly, so "pack.7Z" is read as a zip.
bool isSevenZip(const std::filesystem::path& pack)
{
    return pack.extension() == ".7z";
}

/// A libarchive reader of 7z opened on pack, or nullptr with the reason in failure.
struct archive* openSevenZip(const std::filesystem::path& pack, std::string& failure)
{
    struct archive* reader = ::archive_read_new();
    ::archive_read_support_format_7zip(reader);
    // 65536 is the block size libarchive reads the file in. On failure the reader is freed here,
    // so callers only free a non-null reader.
    if (::archive_read_open_filename(reader, pack.c_str(), 65536) != ARCHIVE_OK) {
        const char* reason = ::archive_error_string(reader);
        failure = reason ? reason : "unreadable";
        ::archive_read_free(reader);
        return nullptr;
    }
    return reader;
}

bool regularFile(const std::filesystem::path& pack)
{
    // stat, not open: a FIFO in a pack's place is never opened.
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    return ::stat(pack.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

PackListing listPack(const std::filesystem::path& pack)
{
    PackListing listing;
    if (!regularFile(pack))
        return listing;
    // Set before any parsing, so a damaged pack is reported as present with a failure.
    listing.present = true;
    if (isSevenZip(pack)) {
        struct archive* reader = openSevenZip(pack, listing.failure);
        if (reader == nullptr)
            return listing;
        archive_entry* header = nullptr;
        int status = ARCHIVE_OK;
        // The loop stops at any status other than ARCHIVE_OK. Only ARCHIVE_FATAL records a
        // failure; at end of archive or on a warning, the names gathered so far are returned with
        // an empty failure.
        while ((status = ::archive_read_next_header(reader, &header)) == ARCHIVE_OK) {
            const char* name = ::archive_entry_pathname(header);
            if (name != nullptr && ::archive_entry_filetype(header) == AE_IFREG)
                listing.names.emplace_back(name);
            ::archive_read_data_skip(reader);
        }
        if (status == ARCHIVE_FATAL) {
            const char* reason = ::archive_error_string(reader);
            listing.failure = reason ? reason : "unreadable";
        }
        ::archive_read_free(reader);
        return listing;
    }
    int error = 0;
    zip_t* archive = ::zip_open(pack.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        zip_error_t reason;
        ::zip_error_init_with_code(&reason, error);
        listing.failure = ::zip_error_strerror(&reason);
        ::zip_error_fini(&reason);
        return listing;
    }
    const zip_int64_t count = ::zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = ::zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        // Entries with an empty name, and folder entries (names ending in '/'), are left out of
        // the listing.
        if (name != nullptr && name[0] != '\0' && std::string_view(name).back() != '/')
            listing.names.emplace_back(name);
    }
    ::zip_discard(archive);
    return listing;
}

std::optional<std::string> readPackFile(const std::filesystem::path& pack, std::string_view name,
                                        std::size_t most)
{
    if (!regularFile(pack))
        return std::nullopt;
    std::optional<std::string> bytes;
    if (isSevenZip(pack)) {
        std::string failure;
        struct archive* reader = openSevenZip(pack, failure);
        if (reader == nullptr)
            return std::nullopt;
        archive_entry* header = nullptr;
        // Entries are scanned in order and the first regular file whose stored path equals name
        // exactly is read. The scan stops there even if that read fails.
        while (::archive_read_next_header(reader, &header) == ARCHIVE_OK) {
            const char* path = ::archive_entry_pathname(header);
            if (path == nullptr || name != path || ::archive_entry_filetype(header) != AE_IFREG)
                continue;
            std::string data;
            char buffer[65536];
            la_ssize_t n = 0;
            // The size is checked before each append. With most 100 and a 200-byte entry, 200
            // bytes are appended, the next read returns 0, and 200 > 100 rejects the data. A
            // larger entry leaves n > 0 and is rejected the same way. A read error leaves n < 0.
            while ((n = ::archive_read_data(reader, buffer, sizeof buffer)) > 0
                   && data.size() <= most)
                data.append(buffer, static_cast<std::size_t>(n));
            if (n == 0 && data.size() <= most)
                bytes = std::move(data);
            break;
        }
        ::archive_read_free(reader);
        return bytes;
    }
    int error = 0;
    zip_t* archive = ::zip_open(pack.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr)
        return std::nullopt;
    const std::string wanted(name);
    zip_stat_t entry;
    ::zip_stat_init(&entry);
    // The size comes from the central directory, so an entry over most, or one without a known
    // size, is never opened or allocated.
    const zip_int64_t index = ::zip_name_locate(archive, wanted.c_str(), 0);
    if (index >= 0 && ::zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &entry) == 0
        && (entry.valid & ZIP_STAT_SIZE) != 0 && entry.size <= most) {
        // libzip checks the CRC as it reads: damaged data is a read error, not a picture.
        if (zip_file_t* file = ::zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0)) {
            std::string data(static_cast<std::size_t>(entry.size), '\0');
            std::size_t done = 0;
            zip_int64_t n = 0;
            // Reads until the buffer is full or zip_fread returns 0 or -1. A short or failed read
            // leaves done below the size and gives nullopt. An empty entry skips the loop and
            // returns an empty string.
            while (done < data.size()
                   && (n = ::zip_fread(file, data.data() + done, data.size() - done)) > 0)
                done += static_cast<std::size_t>(n);
            if (done == data.size())
                bytes = std::move(data);
            ::zip_fclose(file);
        }
    }
    ::zip_discard(archive);
    return bytes;
}

} // namespace tarvenor
