#include "core/roms/rom_scan_report.h"

#include "core/roms/field_codec.h"

namespace tarvenor {
namespace {

// 3: each mark says whether its set stops the game.
constexpr std::string_view kHeader = "TARVENOR ROM SCAN 3\n";

// Far more than the catalogue, its ROM folders and their archives; a bound on what a damaged
// hand-over may ask for.
constexpr std::uint64_t kMostEntries = 100000;

void putPaths(std::string& out, const std::vector<std::filesystem::path>& paths)
{
    putNumber(out, paths.size());
    for (const std::filesystem::path& path : paths)
        putField(out, path.native());
}

std::optional<std::vector<std::filesystem::path>> paths(FieldReader& in)
{
    const auto count = in.number(kMostEntries);
    if (!count)
        return std::nullopt;
    std::vector<std::filesystem::path> read;
    for (std::uint64_t i = 0; i < *count; ++i) {
        const auto path = in.field();
        if (!path)
            return std::nullopt;
        read.emplace_back(std::string(*path));
    }
    return read;
}

} // namespace

std::string encodeRomScan(const RomScan& scan)
{
    std::string out(kHeader);
    putField(out, scan.place.emulator.native());
    putNumber(out, scan.place.mame ? 1 : 0);
    putPaths(out, scan.place.folders);
    putField(out, scan.place.mameIni.native());
    putField(out, scan.place.print);
    putNumber(out, scan.scanned ? 1 : 0);
    putNumber(out, scan.notReadThrough);
    putNumber(out, scan.opened);
    putNumber(out, scan.marks ? 1 : 0);
    if (scan.marks) {
        putNumber(out, scan.marks->games.size());
        for (const RomMark& mark : scan.marks->games) {
            putNumber(out, mark.found ? 1 : 0);
            putField(out, mark.text);
            putNumber(out, mark.stops ? 1 : 0);
        }
        putPaths(out, scan.marks->sources);
    }
    return out;
}

std::optional<RomScan> decodeRomScan(std::string_view bytes)
{
    if (!bytes.starts_with(kHeader))
        return std::nullopt;
    FieldReader in(bytes.substr(kHeader.size()));
    RomScan scan;
    const auto emulator = in.field();
    const auto mame = in.number(1);
    auto folders = paths(in);
    const auto mameIni = in.field();
    const auto print = in.field();
    const auto scanned = in.number(1);
    const auto notReadThrough = in.number(kMostEntries);
    const auto opened = in.number(kMostEntries);
    const auto hasMarks = in.number(1);
    if (!emulator || !mame || !folders || !mameIni || !print || !scanned || !notReadThrough
        || !opened || !hasMarks)
        return std::nullopt;
    scan.place.emulator = std::string(*emulator);
    scan.place.mame = *mame == 1;
    scan.place.folders = std::move(*folders);
    scan.place.mameIni = std::string(*mameIni);
    scan.place.print = std::string(*print);
    scan.scanned = *scanned == 1;
    scan.notReadThrough = *notReadThrough;
    scan.opened = *opened;
    if (*hasMarks == 1) {
        RomMarks marks;
        const auto games = in.number(kMostEntries);
        if (!games)
            return std::nullopt;
        for (std::uint64_t i = 0; i < *games; ++i) {
            const auto found = in.number(1);
            const auto text = in.field();
            const auto stops = in.number(1);
            if (!found || !text || !stops)
                return std::nullopt;
            marks.games.push_back(RomMark{*found == 1, std::string(*text), *stops == 1});
        }
        auto sources = paths(in);
        if (!sources)
            return std::nullopt;
        marks.sources = std::move(*sources);
        scan.marks = std::move(marks);
    }
    if (!in.done())
        return std::nullopt;
    return scan;
}

std::string framedRomScan(const RomScan& scan)
{
    std::string out;
    putField(out, encodeRomScan(scan));
    return out;
}

FrameTaken takeRomScanFrame(std::string& stream)
{
    const FieldTaken field = takeField(stream);
    FrameTaken taken;
    taken.complete = field.complete;
    taken.failed = field.failed;
    if (field.complete)
        taken.scan = decodeRomScan(field.field);
    return taken;
}

} // namespace tarvenor
