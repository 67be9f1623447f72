#include "platform/text/ini_dialect.h"

#include "platform/text/ascii.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tarvenor::ini {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

bool isBlank(char c)
{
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

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

bool hasQuotePair(std::string_view v)
{
    return v.size() >= 2 && isQuote(v.front()) && v.front() == v.back();
}

struct Line {
    std::size_t begin = 0;      ///< first byte of the line
    std::size_t contentEnd = 0; ///< first byte of the line ending (or end of text)
    std::size_t end = 0;        ///< first byte after the line ending
};

/// Walks the lines of a text in place: a file of millions of lines costs no memory. The next CR
/// and the next LF are each found with memchr and kept until passed, so a scan runs at memory
/// speed.
class LineScanner {
public:
    explicit LineScanner(std::string_view text)
        : m_text(text), m_nextCr(find('\r')), m_nextLf(find('\n'))
    {}

    bool next(Line& line)
    {
        if (m_pos >= m_text.size())
            return false;
        if (m_nextCr < m_pos)
            m_nextCr = find('\r');
        if (m_nextLf < m_pos)
            m_nextLf = find('\n');
        std::size_t i = std::min(m_nextCr, m_nextLf);
        line.begin = m_pos;
        line.contentEnd = i;
        if (i < m_text.size())
            i += (i == m_nextCr && i + 1 < m_text.size() && m_nextLf == i + 1) ? 2 : 1;
        line.end = i;
        m_pos = i;
        return true;
    }

private:
    std::size_t find(char c) const
    {
        const void* hit = std::memchr(m_text.data() + m_pos, c, m_text.size() - m_pos);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - m_text.data())
                   : m_text.size();
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_nextCr;
    std::size_t m_nextLf;
};

/// True for a line that can only matter as a section header: the cheap test that lets a scan
/// skip the lines of sections it is not looking in.
bool mayBeHeader(std::string_view content)
{
    const std::size_t first = content.find_first_not_of(" \t\v");
    return first != std::string_view::npos && content[first] == '[';
}

enum class LineKind { Other, Section, Comment, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;  ///< section name or key name, trimmed
    std::string_view value; ///< key value, trimmed, quotes still on
};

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

std::string_view lineContent(std::string_view text, const Line& line)
{
    return text.substr(line.begin, line.contentEnd - line.begin);
}

/// The file's own line ending: that of its first line that has one, CR LF for a new file.
std::string fileLineEnding(std::string_view text)
{
    const std::size_t brk = text.find_first_of("\r\n");
    if (brk == std::string_view::npos)
        return "\r\n";
    if (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n')
        return "\r\n";
    return std::string(1, text[brk]);
}

/// A value as readers see it: a matching pair of quotes around it is taken off.
std::string_view unquoted(std::string_view value)
{
    return hasQuotePair(value) ? value.substr(1, value.size() - 2) : value;
}

/// Walks the key lines of the first section named section, in order, until visit returns true.
/// Lines outside that section are only glanced at. Gives the section's header line, or nothing
/// when the text has no such section.
template <class Visit>
std::optional<Line> walkFirstSection(std::string_view text, std::string_view section, Visit visit)
{
    LineScanner lines(text);
    Line line;
    std::optional<Line> header;
    while (lines.next(line)) {
        if (!header && !mayBeHeader(lineContent(text, line)))
            continue;
        const ParsedLine parsed = parseLine(lineContent(text, line));
        if (parsed.kind == LineKind::Section) {
            // Only the first section of that name counts; it ends at the next header.
            if (header)
                break;
            if (equalIgnoringAsciiCase(parsed.name, section))
                header = line;
            continue;
        }
        if (header && parsed.kind == LineKind::Key && visit(line, parsed))
            break;
    }
    return header;
}

std::string encodeValue(std::string_view value)
{
    const bool needsQuotes = (!value.empty() && (isBlank(value.front()) || isBlank(value.back())))
                             || hasQuotePair(value);
    if (!needsQuotes)
        return std::string(value);
    return "\"" + std::string(value) + "\"";
}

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

std::uint32_t decodeSequence(std::string_view text, std::size_t i, std::size_t len)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (len == 1)
        return b0;
    std::uint32_t cp = b0 & (0x7Fu >> len);
    for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    return cp;
}

bool isSurrogateForm(std::string_view text, std::size_t i)
{
    return i + 2 < text.size() && text[i] == '\xED'
           && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0xA0
           && (static_cast<unsigned char>(text[i + 2]) & 0xC0) == 0x80;
}

/// The text holds UTF-8 and the three-byte forms of lone surrogates; any other byte is
/// escaped as U+DC00 + byte rather than taken as the start of a character it is not.
std::string wtf8ToUtf16Le(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    auto putUnit = [&](std::uint32_t unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>((unit >> 8) & 0xFF);
    };
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = utf8SequenceLength(text, i);
        if (len == 0 && isSurrogateForm(text, i))
            len = 3;
        if (len == 0) {
            putUnit(0xDC00 + static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        std::uint32_t cp = decodeSequence(text, i, len);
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

DecodedText decodeFileBytes(std::string_view bytes)
{
    DecodedText decoded;
    if (bytes.starts_with(kUtf16LeBom)) {
        decoded.encoding = FileEncoding::Utf16Le;
        std::string_view body = bytes.substr(kUtf16LeBom.size());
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
        return std::string(kUtf16LeBom) + wtf8ToUtf16Le(decoded.text) + decoded.oddTrailingByte;
    case FileEncoding::Utf8Bom:
        return std::string(kUtf8Bom) + decoded.text;
    case FileEncoding::Plain:
        break;
    }
    return decoded.text;
}

std::optional<std::string> lookupValue(std::string_view text, std::string_view section,
                                       std::string_view key)
{
    std::optional<std::string> value;
    walkFirstSection(text, section, [&](const Line&, const ParsedLine& parsed) {
        if (equalIgnoringAsciiCase(parsed.name, key))
            value = std::string(unquoted(parsed.value));
        return value.has_value();
    });
    return value;
}

std::optional<std::string> readValue(std::string_view fileBytes, std::string_view section,
                                     std::string_view key)
{
    if (fileBytes.starts_with(kUtf16LeBom)) {
        const DecodedText decoded = decodeFileBytes(fileBytes);
        std::optional<std::string> value =
            lookupValue(decoded.text, escapeForUtf16(section), escapeForUtf16(key));
        if (value)
            *value = unescapeFromUtf16(*value);
        return value;
    }
    if (fileBytes.starts_with(kUtf8Bom))
        fileBytes.remove_prefix(kUtf8Bom.size());
    return lookupValue(fileBytes, section, key);
}

std::string writeValue(std::string_view fileBytes, std::string_view section, std::string_view key,
                       std::string_view value)
{
    if (fileBytes.starts_with(kUtf16LeBom)) {
        DecodedText decoded = decodeFileBytes(fileBytes);
        decoded.text = applyWrite(decoded.text, escapeForUtf16(section), escapeForUtf16(key),
                                  escapeForUtf16(value));
        return encodeFileBytes(decoded);
    }
    if (fileBytes.starts_with(kUtf8Bom))
        return std::string(kUtf8Bom)
               + applyWrite(fileBytes.substr(kUtf8Bom.size()), section, key, value);
    return applyWrite(fileBytes, section, key, value);
}

std::optional<std::string> unstorableReason(std::string_view value)
{
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return "the value holds a line break";
    if (value.find('\0') != std::string_view::npos)
        return "the value holds a NUL character";
    return std::nullopt;
}

void forEachEntry(std::string_view text, const std::function<void(const Entry&)>& visit,
                  const std::function<void(std::string_view section)>& onSection)
{
    LineScanner lines(text);
    Line line;
    std::string_view section;
    int number = 0;
    while (lines.next(line)) {
        ++number;
        const std::string_view content = lineContent(text, line);
        const ParsedLine parsed = parseLine(content);
        if (parsed.kind == LineKind::Section) {
            section = parsed.name;
            if (onSection)
                onSection(section);
        } else if (parsed.kind == LineKind::Key) {
            visit({section, parsed.name, unquoted(parsed.value),
                   content.substr(content.find('=') + 1), hasQuotePair(parsed.value), number});
        }
    }
}

std::vector<Entry> listEntries(std::string_view text)
{
    std::vector<Entry> entries;
    forEachEntry(text, [&](const Entry& entry) { entries.push_back(entry); });
    return entries;
}

std::string applyWrite(std::string_view text, std::string_view section, std::string_view key,
                       std::string_view value)
{
    const std::string eol = fileLineEnding(text);
    const std::string encoded = encodeValue(value);
    std::string out;
    out.reserve(text.size() + key.size() + encoded.size() + section.size() + 8);

    std::optional<Line> match;
    std::string_view matchedName; ///< the key as the file spells it
    std::optional<Line> lastKey;
    const std::optional<Line> header =
        walkFirstSection(text, section, [&](const Line& line, const ParsedLine& parsed) {
            if (equalIgnoringAsciiCase(parsed.name, key)) {
                match = line;
                matchedName = parsed.name;
            } else
                lastKey = line;
            return match.has_value();
        });
    if (match) {
        out.append(text.substr(0, match->begin));
        out.append(matchedName);
        out += '=';
        out += encoded;
        out.append(text.substr(match->contentEnd));
        // A last line without a line ending gets the file's own, as the profile functions do.
        if (match->contentEnd == text.size())
            out += eol;
        return out;
    }
    // A new key goes after the section's last key, or right under its header.
    const std::optional<Line> anchor = lastKey ? lastKey : header;
    if (!anchor) {
        out.append(text);
        if (!out.empty() && out.back() != '\n' && out.back() != '\r')
            out += eol;
        out.append("[").append(section).append("]").append(eol);
        out.append(key).append("=").append(encoded).append(eol);
        return out;
    }
    out.append(text.substr(0, anchor->end));
    if (anchor->end == anchor->contentEnd)
        out += eol; // the anchor is the file's last line and has no line ending yet
    out.append(key).append("=").append(encoded).append(eol);
    out.append(text.substr(anchor->end));
    return out;
}

} // namespace tarvenor::ini
