/*
 * Reads and edits INI text in place. The file's bytes are decoded from UTF-16LE, UTF-8 with a BOM
 * or plain bytes, and the text is split into lines that keep their own endings. Lookups and writes
 * find the first section whose name matches without regard to case, then a key inside it.
 * applyWrite changes or inserts only one line, so the comments, order and line endings of the rest
 * are kept. encodeFileBytes writes the text back in the encoding the file was read in.
 */
#include "ini_dialect.h"

#include "utf8.h"

#include <cstdint>
#include <vector>

namespace tarvenor::ini {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

bool isBlank(char c)
{
    // Line breaks are not blanks, because lines are split before anything is trimmed.
    return c == ' ' || c == '\t' || c == '\v';
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char asciiLower(char c)
{
    // Only ASCII letters fold, so "Video" matches "VIDEO", while a byte of 0x80 or above must
    // match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool namesMatch(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

bool hasQuotePair(std::string_view v)
{
    // The same quote must stand at both ends: 'x' and "x" qualify, 'x" does not, and a lone quote
    // is too short.
    return v.size() >= 2 && isQuote(v.front()) && v.front() == v.back();
}

struct Line {
    std::size_t begin = 0;      ///< first byte of the line
    std::size_t contentEnd = 0; ///< first byte of the line ending (or end of text)
    std::size_t end = 0;        ///< first byte after the line ending
};

// Each of \n, \r and \r\n ends a line once. "a\r\nb\rc" gives three lines whose endings are 2, 1
// and 0 bytes long. Text that ends with a break gets no empty last line, and empty text gives no
// lines.
std::vector<Line> splitLines(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        std::size_t i = pos;
        while (i < text.size() && text[i] != '\n' && text[i] != '\r')
            ++i;
        line.contentEnd = i;
        if (i < text.size()) {
            i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        }
        line.end = i;
        lines.push_back(line);
        pos = i;
    }
    return lines;
}

enum class LineKind { Other, Section, Comment, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;  ///< section name or key name, trimmed
    std::string_view value; ///< key value, trimmed, quotes still on
};

// A line whose first non-blank is '[' is a header, and its name runs to the first ']' or to the
// end of the line. A ';' line is a comment. A line with '=' is split at the first '=', so "a=b=c"
// is key a with value "b=c". Anything else, blank lines included, is Other.
ParsedLine parseLine(std::string_view content)
{
    ParsedLine parsed;
    std::string_view rest = content;
    while (!rest.empty() && isBlank(rest.front()))
        rest.remove_prefix(1);
    if (rest.empty())
        return parsed;
    if (rest.front() == '[') {
        rest.remove_prefix(1);
        parsed.kind = LineKind::Section;
        parsed.name = trimBlanks(rest.substr(0, rest.find(']')));
        return parsed;
    }
    if (rest.front() == ';') {
        parsed.kind = LineKind::Comment;
        return parsed;
    }
    const std::size_t eq = rest.find('=');
    if (eq == std::string_view::npos)
        return parsed;
    parsed.kind = LineKind::Key;
    parsed.name = trimBlanks(rest.substr(0, eq));
    parsed.value = trimBlanks(rest.substr(eq + 1));
    return parsed;
}

/// Where a section stands: its header line and the lines that belong to it.
struct SectionSpan {
    std::size_t header = 0;
    std::size_t firstLine = 0;
    std::size_t endLine = 0; ///< one past the section's last line
};

// Only the first matching header counts. Its lines run to the next header of any name, or to the
// end of the text.
std::optional<SectionSpan> findSection(std::string_view text, const std::vector<Line>& lines,
                                       std::string_view section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine header =
            parseLine(text.substr(lines[i].begin, lines[i].contentEnd - lines[i].begin));
        if (header.kind != LineKind::Section || !namesMatch(header.name, section))
            continue;
        SectionSpan span{i, i + 1, lines.size()};
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            const Line& l = lines[j];
            if (parseLine(text.substr(l.begin, l.contentEnd - l.begin)).kind == LineKind::Section) {
                span.endLine = j;
                break;
            }
        }
        return span;
    }
    return std::nullopt;
}

std::string_view lineContent(std::string_view text, const Line& line)
{
    return text.substr(line.begin, line.contentEnd - line.begin);
}

// Uses the ending of the first line that has one, so a file written with \n gets \n. Text with no
// line ending at all gets \r\n.
std::string fileLineEnding(std::string_view text, const std::vector<Line>& lines)
{
    for (const Line& line : lines) {
        if (line.end > line.contentEnd)
            return std::string(text.substr(line.contentEnd, line.end - line.contentEnd));
    }
    return "\r\n";
}

// Quotes are needed when reading would lose something: outer blanks are trimmed, and a matching
// outer pair is stripped. " x" is written as "\" x\"". 'a' is written as "'a'" inside double
// quotes, which reads back as 'a'.
std::string encodeValue(std::string_view value)
{
    const bool needsQuotes = (!value.empty() && (isBlank(value.front()) || isBlank(value.back())))
                             || hasQuotePair(value);
    if (!needsQuotes)
        return std::string(value);
    return "\"" + std::string(value) + "\"";
}

// Takes two bytes at a time, low byte first. A high surrogate followed by a low one makes one code
// point: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A trailing odd byte is
// ignored here.
std::string utf16LeToWtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    auto unitAt = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
               | (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A lone surrogate is carried as its own three-byte form so that it is written back as is.
        appendUtf8(out, unit);
    }
    return out;
}

// Reads one to four bytes by the pattern of the lead byte. It takes the low six bits of the
// continuation bytes without checking them.
std::string wtf8ToUtf16Le(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    auto putUnit = [&](std::uint32_t unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>((unit >> 8) & 0xFF);
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        auto cont = [&](std::size_t k) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i + k]) & 0x3F);
        };
        std::uint32_t cp = 0;
        std::size_t len = 1;
        if (b0 < 0x80) {
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0 && i + 1 < text.size()) {
            cp = ((b0 & 0x1Fu) << 6) | cont(1);
            len = 2;
        } else if ((b0 & 0xF0) == 0xE0 && i + 2 < text.size()) {
            cp = ((b0 & 0x0Fu) << 12) | (cont(1) << 6) | cont(2);
            len = 3;
        } else if ((b0 & 0xF8) == 0xF0 && i + 3 < text.size()) {
            cp = ((b0 & 0x07u) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
            len = 4;
        } else {
            // Only values handed in by a caller can get here; keep the byte as a code unit.
            cp = b0;
        }
        // Code points from 0x10000 up become a pair: 0x1F600 leaves 0xF600, which gives D800 +
        // 0x3D = D83D and DC00 + 0x200 = DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            putUnit(0xD800 + (cp >> 10));
            putUnit(0xDC00 + (cp & 0x3FF));
        } else {
            putUnit(cp);
        }
        i += len;
    }
    return out;
}

} // namespace

// The BOM decides the encoding: UTF-16LE, UTF-8 with a BOM, or else plain bytes taken with no
// check.
DecodedText decodeFileBytes(std::string_view bytes)
{
    DecodedText decoded;
    if (bytes.starts_with(kUtf16LeBom)) {
        decoded.encoding = FileEncoding::Utf16Le;
        std::string_view body = bytes.substr(kUtf16LeBom.size());
        // A UTF-16 body of odd length has no unit for its last byte. That byte is kept aside and
        // appended again when the text is encoded.
        if (body.size() % 2 != 0) {
            decoded.oddTrailingByte = std::string(body.substr(body.size() - 1));
            body.remove_suffix(1);
        }
        decoded.text = utf16LeToWtf8(body);
    } else if (bytes.starts_with(kUtf8Bom)) {
        decoded.encoding = FileEncoding::Utf8Bom;
        decoded.text = std::string(bytes.substr(kUtf8Bom.size()));
    } else {
        decoded.text = std::string(bytes);
    }
    return decoded;
}

std::string encodeFileBytes(const DecodedText& decoded)
{
    switch (decoded.encoding) {
    case FileEncoding::Utf16Le:
        // The BOM is written again, so a file keeps the form it was read in.
        return std::string(kUtf16LeBom) + wtf8ToUtf16Le(decoded.text) + decoded.oddTrailingByte;
    case FileEncoding::Utf8Bom:
        return std::string(kUtf8Bom) + decoded.text;
    case FileEncoding::Plain:
        break;
    }
    return decoded.text;
}

// Returns the value of the first key with that name inside the section, with one matching quote
// pair removed. "k=" gives an empty string, and nullopt means the section or the key is missing.
std::optional<std::string> lookupValue(std::string_view text, std::string_view section,
                                       std::string_view key)
{
    const std::vector<Line> lines = splitLines(text);
    const std::optional<SectionSpan> span = findSection(text, lines, section);
    if (!span)
        return std::nullopt;
    for (std::size_t i = span->firstLine; i < span->endLine; ++i) {
        const ParsedLine parsed = parseLine(lineContent(text, lines[i]));
        if (parsed.kind != LineKind::Key || !namesMatch(parsed.name, key))
            continue;
        std::string_view value = parsed.value;
        if (hasQuotePair(value))
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

std::optional<std::string> unstorableReason(std::string_view value)
{
    // A break inside a value would end its line, and the rest would be read back as a line of its
    // own.
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return "the value holds a line break";
    if (value.find('\0') != std::string_view::npos)
        return "the value holds a NUL character";
    return std::nullopt;
}

// There are three cases. With no such section, a new section holding the key is appended at the
// end. A key of that name has its line rewritten. Otherwise the key goes after the section's last
// key line, or right after the header when the section has no keys, so trailing blank lines and
// comments stay below it.
std::string applyWrite(std::string_view text, std::string_view section, std::string_view key,
                       std::string_view value)
{
    const std::vector<Line> lines = splitLines(text);
    const std::string eol = fileLineEnding(text, lines);
    const std::string encoded = encodeValue(value);
    std::string out;

    const std::optional<SectionSpan> span = findSection(text, lines, section);
    if (!span) {
        out = std::string(text);
        // A last line without an ending gets one, so the new header does not join that line.
        if (!out.empty() && out.back() != '\n' && out.back() != '\r')
            out += eol;
        out += "[" + std::string(section) + "]" + eol + std::string(key) + "=" + encoded + eol;
        return out;
    }

    std::size_t lastKeyLine = span->header;
    for (std::size_t i = span->firstLine; i < span->endLine; ++i) {
        const ParsedLine parsed = parseLine(lineContent(text, lines[i]));
        if (parsed.kind != LineKind::Key)
            continue;
        if (namesMatch(parsed.name, key)) {
            const Line& line = lines[i];
            out.reserve(text.size() + encoded.size());
            out.append(text.substr(0, line.begin));
            // The existing spelling of the name is kept, so "Volume" stays when "volume" is
            // written. Blanks before the name and around '=' are dropped. The line's own ending is
            // kept, because the copy resumes at contentEnd.
            out.append(parsed.name);
            out += '=';
            out += encoded;
            out.append(text.substr(line.contentEnd));
            return out;
        }
        lastKeyLine = i;
    }

    // lastKeyLine starts at the header, so a section without keys gets its first key right below
    // the header.
    const Line& anchor = lines[lastKeyLine];
    out.append(text.substr(0, anchor.end));
    if (anchor.end == anchor.contentEnd)
        out += eol; // the anchor is the file's last line and has no line ending yet
    out += std::string(key) + "=" + encoded + eol;
    out.append(text.substr(anchor.end));
    return out;
}

} // namespace tarvenor::ini
