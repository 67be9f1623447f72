#pragma once

#include "core/rom_scan.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvenor {

/// A scan as the scanning program hands it over, and back; nullopt for anything else. Apart
/// from the scan itself, so that the launcher, which only reads reports, needs no archive
/// library.
std::string encodeRomScan(const RomScan& scan);
std::optional<RomScan> decodeRomScan(std::string_view bytes);

} // namespace tarvenor
