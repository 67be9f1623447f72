#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvenor {

/// True when text is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

/// Characters in text: UTF-8 characters when it is valid UTF-8, otherwise bytes.
std::size_t countCharacters(std::string_view text);

/// Cuts text to at most limit characters: UTF-8 characters when the text is valid UTF-8,
/// otherwise single bytes. A UTF-8 sequence is never cut in half.
std::string cutToCharacters(std::string_view text, int limit);

/// Length of the well-formed UTF-8 character at text[i], or 0 when none starts there.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

/// Prepares bytes for a UTF-16 file: UTF-8 characters stay as they are, and every byte that is
/// not part of one becomes the lone surrogate U+DC00 + byte (in its three-byte form), so that it
/// is stored unmistakably and comes back as the same byte.
std::string escapeForUtf16(std::string_view bytes);

/// Undoes escapeForUtf16 on text read from a UTF-16 file: U+DC80 to U+DCFF become bytes again.
std::string unescapeFromUtf16(std::string_view text);

/// Appends the UTF-8 form of a code point; surrogates get their three-byte form.
void appendUtf8(std::string& out, std::uint32_t codePoint);

} // namespace tarvenor
