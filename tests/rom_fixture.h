#pragma once
// ROM files for tests, made at test time from the table's sizes and CRCs: zeros, with the last
// four bytes set so that the CRC-32 is the one asked for when wanted. No ROM data.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tarvenor::test {

/// size bytes of zeros whose last four are chosen so that their CRC-32 is crc (size >= 4).
std::string forgedRom(std::size_t size, std::uint32_t crc);

/// A zip of files (name, bytes), written with libzip, deflated as ROM archives are.
void writeZip(const std::filesystem::path& zip,
              const std::vector<std::pair<std::string, std::string>>& files);

} // namespace tarvenor::test
