/*
 * Writes test archives through libarchive: 7z when the path ends in ".7z", else zip. The archive
 * holds the given files, then optionally a crowd of empty entries named by crowdName.
 */
#include "rom_archive_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>

namespace tarvenor::test {

// Gives each name empty contents and writes through the overload below, with no crowd.
void writeRomArchive(const std::filesystem::path& archive, const std::vector<std::string>& names)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : names)
        files.emplace_back(name, std::string());
    writeRomArchive(archive, files);
}

void writeRomArchive(const std::filesystem::path& archive,
                     const std::vector<std::pair<std::string, std::string>>& files,
                     std::size_t crowd)
{
    // The archive's folder is created first so opening the file cannot fail for a missing
    // directory.
    std::filesystem::create_directories(archive.parent_path());
    struct archive* writer = archive_write_new();
    if (archive.extension() == ".7z")
        archive_write_set_format_7zip(writer);
    else
        archive_write_set_format_zip(writer);
    archive_write_open_filename(writer, archive.c_str());
    for (const auto& [name, bytes] : files) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        archive_write_header(writer, entry);
        if (!bytes.empty())
            archive_write_data(writer, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
    // Crowd entries hold no data, so for zip they are stored rather than deflated.
    if (crowd > 0 && archive.extension() != ".7z")
        archive_write_zip_set_compression_store(writer); // nothing to deflate, and far faster
    archive_entry* empty = archive_entry_new();
    archive_entry_set_filetype(empty, AE_IFREG);
    archive_entry_set_perm(empty, 0644);
    archive_entry_set_size(empty, 0);
    // One entry object is reused for the whole crowd, renamed each time; size 0 means only a
    // header is written.
    for (std::size_t n = 0; n < crowd; ++n) {
        archive_entry_set_pathname(empty, crowdName(n).c_str());
        archive_write_header(writer, empty);
    }
    archive_entry_free(empty);
    archive_write_close(writer);
    archive_write_free(writer);
}

std::string crowdName(std::size_t n)
{
    char name[32];
    // Seven zero-padded digits: n = 42 gives "crowd/0000042.bin", so names sort in n order up to
    // 9,999,999.
    std::snprintf(name, sizeof name, "crowd/%07zu.bin", n);
    return name;
}

} // namespace tarvenor::test
