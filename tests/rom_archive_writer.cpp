#include "rom_archive_writer.h"

#include <archive.h>
#include <archive_entry.h>

namespace tarvenor::test {

void writeRomArchive(const std::filesystem::path& archive, const std::vector<std::string>& names)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : names)
        files.emplace_back(name, std::string());
    writeRomArchive(archive, files);
}

void writeRomArchive(const std::filesystem::path& archive,
                     const std::vector<std::pair<std::string, std::string>>& files)
{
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
    archive_write_close(writer);
    archive_write_free(writer);
}

} // namespace tarvenor::test
