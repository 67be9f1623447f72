#pragma once
// ROM files for tests, made at test time from the table's sizes and CRCs: zeros, with the last
// four bytes set so that the CRC-32 is the one asked for when wanted. No ROM data.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvenor::test {

/// size bytes of zeros whose last four are chosen so that their CRC-32 is crc (size >= 4).
std::string forgedRom(std::size_t size, std::uint32_t crc);

/// A zip of files (name, bytes), written with libzip, deflated as ROM archives are.
void writeZip(const std::filesystem::path& zip,
              const std::vector<std::pair<std::string, std::string>>& files);

/// What a set's files are made of: zeros, which have the wrong CRC, or zeros forged to the
/// table's CRC, which MAME's -verifyroms calls good and only their SHA1 tells apart.
enum class RomFill { Zeros, Forged };

/// The files that set holds itself (not its parent's, not those of which no dump exists), with
/// the table's names and sizes.
std::vector<std::pair<std::string, std::string>> romSetFiles(std::string_view set, RomFill fill);

/// Those files at place: a ".zip" or ".7z" archive, or else a folder. An archive also holds crowd
/// empty entries that no set uses.
void writeRomSet(const std::filesystem::path& place, std::string_view set, RomFill fill,
                 std::size_t crowd = 0);

} // namespace tarvenor::test
