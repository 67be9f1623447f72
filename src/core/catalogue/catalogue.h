#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tarvenor {

/// One row of the fixed game list: its place, the title shown and the emulator's romset token.
struct GameEntry {
    int position;
    std::string_view title;
    /// Always ends in exactly one blank: it is joined straight into command lines and file names.
    std::string_view token;
};

inline constexpr std::size_t kCatalogueSize = 101;

/// The catalogue in list order; position equals index for every row.
extern const std::array<GameEntry, kCatalogueSize> kCatalogue;

/// True for the list places that name a catalogue row.
constexpr bool isCataloguePosition(int position)
{
    return position >= 0 && position < static_cast<int>(kCatalogueSize);
}

/// The set's name in a token: the token without its trailing blank ("ssf2 " gives "ssf2").
constexpr std::string_view romsetOf(std::string_view token)
{
    return token.substr(0, token.find(' '));
}

/// The romset token of a valid catalogue position.
std::string_view tokenAt(int position);

} // namespace tarvenor
