/*
 * Turns a RomScan into bytes and back. After a header line, the fields follow in a fixed order:
 * the roms path, the print, scanned, and whether marks follow. If marks follow, they are the game
 * count with each mark's found flag and text, then the source count with each path. Reader takes
 * fields off the front of the bytes. decodeRomScan accepts only what encodeRomScan writes, with no
 * bytes left over, so a damaged or cut-off report gives nullopt rather than part of a scan.
 */
#include "core/rom_scan_report.h"

#include <charconv>

namespace tarvenor {
namespace {

constexpr std::string_view kHeader = "TARVENOR ROM SCAN 1\n";

// Each field is its length in decimal, a line break, and its bytes: any text or path passes.
void put(std::string& out, std::string_view field)
{
    // For example, "sf2" is written as "3\nsf2".
    out += std::to_string(field.size());
    out += '\n';
    out += field;
}

void put(std::string& out, std::size_t number)
{
    // Numbers are written as decimal text fields: 12 becomes "2\n12".
    put(out, std::to_string(number));
}

class Reader {
public:
    explicit Reader(std::string_view bytes) : m_rest(bytes) {}

    std::optional<std::string_view> field()
    {
        const std::size_t newline = m_rest.find('\n');
        std::size_t size = 0;
        // One spelling for each length, so that a report reads back as it was written.
        if (newline == std::string_view::npos || newline == 0 || newline > 20
            || (newline > 1 && m_rest[0] == '0'))
            return std::nullopt;
        // The digits must end exactly at the line break. The size is checked against the bytes
        // left after the break, so "5\nab" fails instead of reading past the end.
        const auto [end, ec] = std::from_chars(m_rest.data(), m_rest.data() + newline, size);
        if (ec != std::errc() || end != m_rest.data() + newline
            || size > m_rest.size() - newline - 1)
            return std::nullopt;
        // The value points into the bytes that Reader was given, so those bytes must outlive it.
        const std::string_view value = m_rest.substr(newline + 1, size);
        m_rest.remove_prefix(newline + 1 + size);
        return value;
    }

    // Leading zeros are refused here as well, so that a number has only one spelling.
    std::optional<std::size_t> number(std::size_t most)
    {
        const auto text = field();
        std::size_t value = 0;
        if (!text || text->empty() || (text->size() > 1 && text->front() == '0'))
            return std::nullopt;
        // A number beyond size_t is out of range, and from_chars then leaves value as it was.
        const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (ec != std::errc() || end != text->data() + text->size() || value > most)
            return std::nullopt;
        return value;
    }

    bool done() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

// Far more than the catalogue and its archives; a bound on what a damaged hand-over may ask for.
constexpr std::size_t kMostEntries = 100000;

} // namespace

std::string encodeRomScan(const RomScan& scan)
{
    std::string out(kHeader);
    put(out, scan.place.roms.native());
    put(out, scan.place.print);
    // Flags are written as 0 or 1, and the decoder reads them back with a limit of 1.
    put(out, std::size_t{scan.scanned ? 1u : 0u});
    put(out, std::size_t{scan.marks ? 1u : 0u});
    if (scan.marks) {
        put(out, scan.marks->games.size());
        for (const RomMark& mark : scan.marks->games) {
            put(out, std::size_t{mark.found ? 1u : 0u});
            put(out, mark.text);
        }
        put(out, scan.marks->sources.size());
        for (const std::filesystem::path& source : scan.marks->sources)
            put(out, source.native());
    }
    return out;
}

std::optional<RomScan> decodeRomScan(std::string_view bytes)
{
    if (!bytes.starts_with(kHeader))
        return std::nullopt;
    Reader in(bytes.substr(kHeader.size()));
    RomScan scan;
    // Fields are read in the order encodeRomScan writes them.
    const auto roms = in.field();
    const auto print = in.field();
    const auto scanned = in.number(1);
    const auto hasMarks = in.number(1);
    if (!roms || !print || !scanned || !hasMarks)
        return std::nullopt;
    scan.place.roms = std::string(*roms);
    scan.place.print = std::string(*print);
    scan.scanned = *scanned == 1;
    if (*hasMarks == 1) {
        RomMarks marks;
        // A count above kMostEntries is refused before any entry is read.
        const auto games = in.number(kMostEntries);
        if (!games)
            return std::nullopt;
        for (std::size_t i = 0; i < *games; ++i) {
            const auto found = in.number(1);
            const auto text = in.field();
            if (!found || !text)
                return std::nullopt;
            marks.games.push_back(RomMark{*found == 1, std::string(*text)});
        }
        const auto sources = in.number(kMostEntries);
        if (!sources)
            return std::nullopt;
        for (std::size_t i = 0; i < *sources; ++i) {
            const auto source = in.field();
            if (!source)
                return std::nullopt;
            marks.sources.emplace_back(std::string(*source));
        }
        scan.marks = std::move(marks);
    }
    // Bytes left after the last field mean the report is not one this encoder wrote.
    if (!in.done())
        return std::nullopt;
    return scan;
}

} // namespace tarvenor
