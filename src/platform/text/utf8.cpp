/*
 * Validates, counts, cuts and escapes UTF-8 bytes, with utf8SequenceLength as the one
 * well-formedness test the rest rely on. isValidUtf8 walks the text with it, and countCharacters
 * and cutToCharacters fall back to single bytes when it rejects anything. escapeForUtf16 turns
 * each byte it rejects into a lone surrogate, which unescapeFromUtf16 turns back, and appendUtf8
 * writes the three-byte forms this needs.
 */
#include "platform/text/utf8.h"

namespace tarvenor {

// Needs i < text.size(). Gives 0 for a stray continuation byte, a lead byte of F8 or above, a
// sequence cut short by the end, an overlong form, a surrogate, or anything above U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80)
        return 1;
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if ((b & 0xE0) == 0xC0) {
        len = 2;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (i + len > text.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Example: C0 80 decodes to 0 with len 2, which fits in one byte, so it is rejected.
    const bool overlong =
        (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
        return 0;
    return len;
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8SequenceLength(text, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::string escapeForUtf16(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t len = utf8SequenceLength(bytes, i);
        if (len == 0) {
            // Only bytes 0x80 to 0xFF are rejected, so this gives U+DC80 to U+DCFF; 0xFF becomes
            // U+DCFF, written as ED B3 BF.
            appendUtf8(out, 0xDC00 + static_cast<unsigned char>(bytes[i]));
            ++i;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::string unescapeFromUtf16(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // U+DC80..U+DCFF is ED B2 80 .. ED B3 BF.
        if (text[i] == '\xED' && i + 2 < text.size()) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            if ((b1 == 0xB2 || b1 == 0xB3) && (b2 & 0xC0) == 0x80) {
                // The low bit of b1 gives bit 6 and b2 gives bits 0 to 5; for ED B3 BF that is
                // 0x80 | 0x40 | 0x3F = 0xFF.
                out += static_cast<char>(0x80 | ((b1 & 0x01) << 6) | (b2 & 0x3F));
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::size_t countCharacters(std::string_view text)
{
    if (!isValidUtf8(text))
        return text.size();
    std::size_t chars = 0;
    for (char c : text) {
        // Counts every byte that is not a continuation byte, which is one per character in valid
        // UTF-8.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++chars;
    }
    return chars;
}

std::string cutToCharacters(std::string_view text, int limit)
{
    const auto max = static_cast<std::size_t>(limit);
    if (!isValidUtf8(text))
        return std::string(text.substr(0, max));
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < text.size() && chars < max) {
        // Steps over the lead byte and then its continuation bytes, so "é!" cut to 1 keeps both
        // bytes C3 A9.
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
        ++chars;
    }
    return std::string(text.substr(0, i));
}

void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace tarvenor
