/*
 * Lists the file names inside one ROM set, whether it is a zip or 7z archive or a plain folder,
 * without unpacking anything. readSetContents picks the first of these forms that exists and opens
 * it without blocking. readArchive reads an archive's entry headers through libarchive, and
 * readFolder reads a folder's listing. Both add lower-cased base names to the same SetContents and
 * stop after kMostEntries.
 */
#include "platform/roms/rom_archive.h"

#include "platform/roms/entry_name.h"
#include "platform/text/ascii.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {
namespace {

// An archive with more entries than this is no ROM set; reading stops there.
constexpr int kMostEntries = 20000;

void readArchive(int fd, SetContents& set)
{
    archive* reader = archive_read_new();
    archive_read_support_format_zip_seekable(reader);
    archive_read_support_format_7zip(reader);
    if (archive_read_open_fd(reader, fd, 64 * 1024) != ARCHIVE_OK) {
        set.failure =
            archive_error_string(reader) ? archive_error_string(reader) : "not an archive";
        archive_read_free(reader);
        return;
    }
    archive_entry* entry = nullptr;
    // An archive with more entries than this gives only its first kMostEntries headers, and no
    // failure.
    for (int count = 0; count < kMostEntries; ++count) {
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF)
            break;
        // Warnings pass; only a failed or fatal header stops the listing, and the names read so
        // far are kept.
        if (status < ARCHIVE_WARN) {
            set.failure = archive_error_string(reader) ? archive_error_string(reader)
                                                       : "the archive is damaged";
            break;
        }
        if (const char* path = archive_entry_pathname(entry);
            path != nullptr && archive_entry_filetype(entry) == AE_IFREG)
            set.files.push_back(lowerBaseName(path));
        // Skipping reads no compressed data where the format lets it seek past.
        archive_read_data_skip(reader);
    }
    archive_read_free(reader);
}

void readFolder(const std::filesystem::path& folder, SetContents& set)
{
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        set.failure = std::strerror(errno);
        return;
    }
    int count = 0;
    while (const dirent* entry = ::readdir(listing)) {
        // The count takes in every listing entry, "." and ".." and non-regular ones too.
        if (++count > kMostEntries)
            break;
        struct stat st {};
        // fstatat with no flags follows a link, so a link to a regular file is listed under the
        // link's own name.
        if (::fstatat(::dirfd(listing), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
            set.files.push_back(lowerBaseName(entry->d_name));
    }
    ::closedir(listing);
}

} // namespace

SetContents readSetContents(const std::filesystem::path& roms, const std::string& name)
{
    SetContents set;
    // A zip is tried before a 7z, so name.zip hides name.7z.
    for (const char* extension : {".zip", ".7z"}) {
        const std::filesystem::path archive = roms / (name + extension);
        const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        // Any failure but a missing file ends the search: the set counts as present with that
        // failure, and the later forms are not tried.
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            set.present = true;
            set.where = archive;
            set.failure = std::strerror(errno);
            return set;
        }
        set.present = true;
        set.where = archive;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            set.failure = "not a regular file";
        else
            readArchive(fd, set);
        ::close(fd);
        return set;
    }
    const std::filesystem::path folder = roms / name;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        set.present = true;
        set.where = folder;
        readFolder(folder, set);
    }
    return set;
}

} // namespace tarvenor
