/*
 * Builds ROM test files. forgedRom makes zeros whose last four bytes force a chosen CRC-32.
 * romSetFiles lists a set's own files from findRomSet, as zeros or forged. writeRomSet puts them
 * in a zip or 7z through rom_archive_writer, or in a folder. writeZip writes a deflated zip
 * through libzip instead.
 */
#include "rom_fixture.h"

#include "core/roms/rom_sets.h"
#include "rom_archive_writer.h"
#include "temp_dir.h"

#include <zip.h>
#include <zlib.h>

#include <array>
#include <stdexcept>

namespace tarvenor::test {
namespace {

// Builds one table entry per byte value by eight shift steps, the form whose rows forgedRom
// searches by their top byte.
std::array<std::uint32_t, 256> crcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

} // namespace

std::string forgedRom(std::size_t size, std::uint32_t crc)
{
    // CRC-32 is linear: walk the register back from the wanted end through four table rows,
    // then choose the four bytes that lead from the zeros' register there.
    static const std::array<std::uint32_t, 256> table = crcTable();
    std::string data(size, '\0');
    // The register after size - 4 zeros, with the final inversion undone; size must be at least 4
    // or the length wraps.
    const auto prefix = static_cast<std::uint32_t>(
        ::crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(size - 4))
        ^ 0xFFFFFFFFu);
    std::array<std::uint8_t, 4> rows{};
    std::uint32_t reg = crc ^ 0xFFFFFFFFu;
    // Working backwards from the wanted register, the top byte identifies the table row last mixed
    // in. That row is removed and the register shifted, four times, giving the rows to select in
    // order.
    for (int k = 3; k >= 0; --k) {
        std::uint32_t row = 0;
        while ((table[row] >> 24) != (reg >> 24))
            ++row;
        rows[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(row);
        reg = (reg ^ table[row]) << 8;
    }
    std::uint32_t state = prefix;
    for (std::size_t k = 0; k < 4; ++k) {
        // Each byte is chosen so that the register's low byte xor it selects the row found above,
        // steering the register to the wanted CRC.
        data[size - 4 + k] = static_cast<char>((state ^ rows[k]) & 0xFF);
        state = (state >> 8) ^ table[rows[k]];
    }
    return data;
}

void writeZip(const std::filesystem::path& zip,
              const std::vector<std::pair<std::string, std::string>>& files)
{
    int error = 0;
    // ZIP_TRUNCATE replaces any archive already at the path.
    zip_t* archive = ::zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        throw std::runtime_error("cannot make " + zip.string());
    for (const auto& [name, bytes] : files) {
        zip_source_t* source = ::zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        // On a failed add, the source and the unwritten archive are released before throwing, so
        // nothing is written.
        if (source == nullptr || ::zip_file_add(archive, name.c_str(), source, 0) < 0) {
            ::zip_source_free(source);
            ::zip_discard(archive);
            throw std::runtime_error("cannot add " + name + " to " + zip.string());
        }
    }
    // The sources point into files: written before they go.
    if (::zip_close(archive) != 0) {
        ::zip_discard(archive);
        throw std::runtime_error("cannot write " + zip.string());
    }
}

std::vector<std::pair<std::string, std::string>> romSetFiles(std::string_view set, RomFill fill)
{
    const RomSet* rom = findRomSet(set);
    // An unknown set name throws, so a test cannot silently write nothing.
    if (rom == nullptr)
        throw std::runtime_error("MAME 0.251 has no set " + std::string(set));
    std::vector<std::pair<std::string, std::string>> files;
    for (const RomFile& file : rom->files) {
        // Files kept in a parent set (merge named) and files with no dump are not part of this
        // set's own archive.
        if (!file.merge.empty() || file.dump == RomDump::None)
            continue;
        files.emplace_back(std::string(file.name), fill == RomFill::Forged
                                                       ? forgedRom(file.size, file.crc)
                                                       : std::string(file.size, '\0'));
    }
    return files;
}

void writeRomSet(const std::filesystem::path& place, std::string_view set, RomFill fill,
                 std::size_t crowd)
{
    const auto files = romSetFiles(set, fill);
    // The extension alone chooses archive or folder; crowd is ignored when writing a folder.
    if (place.extension() == ".zip" || place.extension() == ".7z") {
        writeRomArchive(place, files, crowd);
        return;
    }
    for (const auto& [name, bytes] : files)
        writeFile(place / name, bytes);
}

} // namespace tarvenor::test
