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

/// Appends the UTF-8 form of a code point; surrogates get their three-byte form.
void appendUtf8(std::string& out, std::uint32_t codePoint);

} // namespace tarvenor
