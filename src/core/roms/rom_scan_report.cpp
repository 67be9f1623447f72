/*
 * Turns a RomScan or a ScanProgress into bytes and back, using field_codec's numbers and
 * length-prefixed fields behind a header line. Each decoder reads fields in exactly the order its
 * encoder writes them, bounds every count and flag, and rejects a record with bytes left over, so
 * a writer and reader that differ produce nullopt rather than wrong data. Each record travels as
 * one framed field. takeRomScanFrame peels one frame off a stream and tries to decode it as a scan
 * first, then as progress.
 */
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
    // The count is read with kMostEntries as its bound, so a damaged count cannot drive the loop
    // through a huge number of reads.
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

void putPlace(std::string& out, const RomPlace& place)
{
    // This order is the wire order. takePlace must read the same fields in the same sequence.
    putField(out, place.emulator.native());
    putNumber(out, place.mame ? 1 : 0);
    putPaths(out, place.folders);
    putField(out, place.mameIni.native());
    putField(out, place.print);
}

std::optional<RomPlace> takePlace(FieldReader& in)
{
    const auto emulator = in.field();
    // A bound of 1 admits only 0 or 1 for the flag.
    const auto mame = in.number(1);
    auto folders = paths(in);
    const auto mameIni = in.field();
    const auto print = in.field();
    // One missing or out-of-range field makes the whole place fail. No partial RomPlace is
    // returned.
    if (!emulator || !mame || !folders || !mameIni || !print)
        return std::nullopt;
    RomPlace place;
    place.emulator = std::string(*emulator);
    place.mame = *mame == 1;
    place.folders = std::move(*folders);
    place.mameIni = std::string(*mameIni);
    place.print = std::string(*print);
    return place;
}

constexpr std::string_view kProgressHeader = "TARVENOR ROM SCAN PROGRESS 1\n";

std::optional<ScanProgress> decodeScanProgress(std::string_view bytes)
{
    if (!bytes.starts_with(kProgressHeader))
        return std::nullopt;
    FieldReader in(bytes.substr(kProgressHeader.size()));
    // Done is the last enumerator, so its value bounds the kind: Place 0, Opening 1, Done 2. Done
    // carries nothing after the kind.
    const auto kind = in.number(static_cast<std::uint64_t>(ScanProgress::Kind::Done));
    if (!kind)
        return std::nullopt;
    ScanProgress progress;
    progress.kind = static_cast<ScanProgress::Kind>(*kind);
    if (progress.kind == ScanProgress::Kind::Place) {
        auto place = takePlace(in);
        if (!place)
            return std::nullopt;
        progress.place = std::move(*place);
    } else if (progress.kind == ScanProgress::Kind::Opening) {
        const auto where = in.field();
        const auto print = in.field();
        if (!where || !print)
            return std::nullopt;
        progress.where = std::string(*where);
        progress.print = std::string(*print);
    }
    // Trailing bytes mean the record is not a progress record of this version, so it is rejected.
    if (!in.done())
        return std::nullopt;
    return progress;
}

} // namespace

std::string framedScanProgress(const ScanProgress& progress)
{
    // The progress header goes inside the framed field. A reader can tell it from a scan report
    // only by decoding the frame's contents.
    std::string record(kProgressHeader);
    putNumber(record, static_cast<std::uint64_t>(progress.kind));
    if (progress.kind == ScanProgress::Kind::Place)
        putPlace(record, progress.place);
    else if (progress.kind == ScanProgress::Kind::Opening) {
        putField(record, progress.where.native());
        putField(record, progress.print);
    }
    std::string out;
    putField(out, record);
    return out;
}

// Field order: place, scanned, notReadThrough, opened, a marks flag, then, when marks exist, the
// count, a found, text and stops triple per game, and the sources.
std::string encodeRomScan(const RomScan& scan)
{
    std::string out(kHeader);
    putPlace(out, scan.place);
    putNumber(out, scan.scanned ? 1 : 0);
    putNumber(out, scan.notReadThrough);
    putNumber(out, scan.opened);
    // The presence flag lets an empty marks list be told apart from no marks at all.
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
    auto place = takePlace(in);
    const auto scanned = in.number(1);
    // Both counters are bounded like list lengths, so a damaged count fails the decode.
    const auto notReadThrough = in.number(kMostEntries);
    const auto opened = in.number(kMostEntries);
    const auto hasMarks = in.number(1);
    if (!place || !scanned || !notReadThrough || !opened || !hasMarks)
        return std::nullopt;
    scan.place = std::move(*place);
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
            // The triple is read in the order encodeRomScan wrote it, which is also the member
            // order RomMark is built with.
            marks.games.push_back(RomMark{*found == 1, std::string(*text), *stops == 1});
        }
        auto sources = paths(in);
        if (!sources)
            return std::nullopt;
        marks.sources = std::move(*sources);
        scan.marks = std::move(marks);
    }
    // Bytes left after the sources mean a damaged report or a different layout, and the decode
    // fails.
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

// Frames are consumed in the order they arrive. Decoding is tried only on a complete field. A
// progress record begins "TARVENOR ROM SCAN P…", not kHeader, so decodeRomScan rejects it and
// decodeScanProgress gets its turn. A frame that decodes as neither stays complete with both
// results empty.
FrameTaken takeRomScanFrame(std::string& stream)
{
    const FieldTaken field = takeField(stream);
    FrameTaken taken;
    taken.complete = field.complete;
    taken.failed = field.failed;
    if (field.complete) {
        taken.scan = decodeRomScan(field.field);
        if (!taken.scan)
            taken.progress = decodeScanProgress(field.field);
    }
    return taken;
}

} // namespace tarvenor
