#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace tarvenor {

/// c with A to Z lowered; every other byte, UTF-8 included, as it is. File names and INI names
/// compare this way on the systems whose files the launcher reads.
constexpr char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

/// text with A to Z lowered.
inline std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

/// Whether a and b are the same but for the case of A to Z.
constexpr bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

} // namespace tarvenor
