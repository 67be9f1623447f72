#pragma once

#include "core/roms/rom_scan.h"

#include <cstdint>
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

/// What the scanner tells between its reports, so that the launcher knows it at work and where:
/// where the marks come from, as soon as it knows (before any place is opened); each place
/// before it opens it or reads it through (and an empty place once it is through with it); and
/// that it has come to its end.
struct ScanProgress {
    enum class Kind : std::uint8_t { Place, Opening, Done };
    Kind kind = Kind::Done;
    RomPlace place;              ///< for Place
    std::filesystem::path where; ///< for Opening: the place, and its contents' print
    std::string print;
};
std::string framedScanProgress(const ScanProgress& progress);

/// Takes the first whole report or progress off the front of stream: complete when one was
/// there (scan and progress empty when it does not decode), neither while it has not all come,
/// failed when the stream cannot be reports.
struct FrameTaken {
    bool complete = false;
    bool failed = false;
    std::optional<RomScan> scan;
    std::optional<ScanProgress> progress;
};
FrameTaken takeRomScanFrame(std::string& stream);

} // namespace tarvenor
