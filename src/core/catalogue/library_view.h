#pragma once

#include "core/catalogue/catalogue.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenor {

/// Which titles the game list shows.
enum class LibraryShow : std::uint8_t { All, Favourites, Playable };

/// In which order the game list shows them.
enum class LibraryOrder : std::uint8_t { Catalogue, Title, LastPlayed, MostPlayed };

/// The player's view of the game list; the default shows the catalogue as it is.
struct LibraryChoice {
    LibraryShow show = LibraryShow::All;
    LibraryOrder order = LibraryOrder::Catalogue;
    bool operator==(const LibraryChoice&) const = default;
};

/// What is known of one catalogue row when the list is laid out.
struct RowFacts {
    bool favourite = false;
    bool playable = false; ///< the marks say that Run would start it
    int plays = 0;         ///< 0 for a title never played
    std::string lastDay;   ///< YYYY-MM-DD of the last play; "" for none
};

using LibraryFacts = std::array<RowFacts, kCatalogueSize>;

/// The catalogue rows the list shows, by list place, for a choice. Ties keep the catalogue's
/// order, and titles never played follow the played ones in the catalogue's order.
std::vector<int> libraryRows(const LibraryChoice& choice, const LibraryFacts& facts);

/// The catalogue row at a list place of rows; -1 for a place the list does not have (-1 for
/// none chosen included).
int rowAtPlace(const std::vector<int>& rows, int place);

/// The list place of a catalogue row in rows; -1 when the view hides it.
int placeOfRow(const std::vector<int>& rows, int row);

/// Where the choice goes when the list changes from before to after: the chosen row's new place
/// while it is shown; when it is hidden, the nearest row below it in before that after shows,
/// else the nearest above (the first place should before not hold it); -1 when nothing was
/// chosen or after is empty.
int placeAfterChange(const std::vector<int>& before, const std::vector<int>& after, int chosenRow);

/// How many of rows are playable.
int playableCount(const std::vector<int>& rows, const LibraryFacts& facts);

/// The words that store a choice, and back; nothing for a word that is not one of ours.
std::string_view storedName(LibraryShow show);
std::string_view storedName(LibraryOrder order);
std::optional<LibraryShow> showFromStored(std::string_view word);
std::optional<LibraryOrder> orderFromStored(std::string_view word);

} // namespace tarvenor
