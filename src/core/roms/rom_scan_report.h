#pragma once

#include "core/roms/rom_scan.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvenor {

/// A scan as the scanning program hands it over, and back; nullopt for anything else. Apart
/// from the scan itself, so that the launcher, which only reads reports, needs no archive
/// library.
std::string encodeRomScan(const RomScan& scan);
std::optional<RomScan> decodeRomScan(std::string_view bytes);

/// The scanner writes its reports one after another, each as one field: its length, a line
/// break, and the report.
std::string framedRomScan(const RomScan& scan);

/// Takes the first whole report off the front of stream: complete when one was there (scan
/// empty when it does not decode), neither while it has not all come, failed when the stream
/// cannot be reports.
struct FrameTaken {
    bool complete = false;
    bool failed = false;
    std::optional<RomScan> scan;
};
FrameTaken takeRomScanFrame(std::string& stream);

} // namespace tarvenor
