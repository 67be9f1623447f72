/*
 * Lays out the game list. libraryRows filters the catalogue by the chosen show and sorts it stably
 * by the chosen order, putting never-played titles last when the order counts plays. The returned
 * vector maps list places to catalogue rows. rowAtPlace, placeOfRow and placeAfterChange read it
 * in both directions to keep the selection on a fitting row when the view changes. Show and order
 * words are stored by array index, so each names array must follow its enum's declaration order.
 */
#include "core/catalogue/library_view.h"

#include "platform/text/ascii.h"

#include <algorithm>

namespace tarvenor {
namespace {

constexpr std::array<std::string_view, 3> kShowNames{"all", "favourites", "playable"};
constexpr std::array<std::string_view, 4> kOrderNames{"catalogue", "title", "last-played",
                                                      "most-played"};

// The trailing return only serves values outside the enum, and those show every row.
bool shown(LibraryShow show, const RowFacts& facts)
{
    switch (show) {
    case LibraryShow::All:
        return true;
    case LibraryShow::Favourites:
        return facts.favourite;
    case LibraryShow::Playable:
        return facts.playable;
    }
    return true;
}

/// A before b in the order, for two rows that both have plays where the order needs them.
bool before(LibraryOrder order, int a, int b, const LibraryFacts& facts)
{
    const RowFacts& fa = facts[static_cast<std::size_t>(a)];
    const RowFacts& fb = facts[static_cast<std::size_t>(b)];
    switch (order) {
    case LibraryOrder::Catalogue:
        // No row precedes another, so stable_sort leaves the catalogue order as it is.
        return false;
    // Titles compare letter by letter with ASCII case ignored: "alien" sorts before "Batman",
    // though 'B' comes before 'a' in plain byte order.
    case LibraryOrder::Title: {
        const std::string_view ta = kCatalogue[static_cast<std::size_t>(a)].title;
        const std::string_view tb = kCatalogue[static_cast<std::size_t>(b)].title;
        return std::lexicographical_compare(
            ta.begin(), ta.end(), tb.begin(), tb.end(),
            [](char x, char y) { return asciiLower(x) < asciiLower(y); });
    }
    case LibraryOrder::LastPlayed:
        // YYYY-MM-DD text sorts like the date it holds, so the later day comes first.
        return fa.lastDay > fb.lastDay;
    case LibraryOrder::MostPlayed:
        return fa.plays > fb.plays;
    }
    return false;
}

// In these orders a row without plays has no key to sort on.
bool byPlays(LibraryOrder order)
{
    return order == LibraryOrder::LastPlayed || order == LibraryOrder::MostPlayed;
}

template <class Enum, std::size_t N>
std::optional<Enum> fromStored(const std::array<std::string_view, N>& names, std::string_view word)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == word)
            return static_cast<Enum>(i);
    }
    return std::nullopt;
}

} // namespace

std::vector<int> libraryRows(const LibraryChoice& choice, const LibraryFacts& facts)
{
    std::vector<int> rows;
    std::vector<int> neverPlayed;
    rows.reserve(kCatalogueSize);
    // Walking kCatalogue in order gives the catalogue order that stable_sort keeps for ties and
    // that neverPlayed keeps as well.
    for (const GameEntry& entry : kCatalogue) {
        const RowFacts& row = facts[static_cast<std::size_t>(entry.position)];
        if (!shown(choice.show, row))
            continue;
        if (byPlays(choice.order) && row.plays <= 0)
            neverPlayed.push_back(entry.position);
        else
            rows.push_back(entry.position);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b) { return before(choice.order, a, b, facts); });
    rows.insert(rows.end(), neverPlayed.begin(), neverPlayed.end());
    return rows;
}

int rowAtPlace(const std::vector<int>& rows, int place)
{
    if (place < 0 || place >= static_cast<int>(rows.size()))
        return -1;
    return rows[static_cast<std::size_t>(place)];
}

int placeOfRow(const std::vector<int>& rows, int row)
{
    const auto found = std::find(rows.begin(), rows.end(), row);
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

int placeAfterChange(const std::vector<int>& before, const std::vector<int>& after, int chosenRow)
{
    if (chosenRow < 0 || after.empty())
        return -1;
    if (const int place = placeOfRow(after, chosenRow); place >= 0)
        return place;
    // Example: before [3, 7, 9], after [3, 9], chosen row 7. Row 7 is gone and its old place is 1,
    // so the search goes down to row 9, which after holds at place 1.
    const int old = placeOfRow(before, chosenRow);
    if (old < 0)
        return -1;
    for (int i = old + 1; i < static_cast<int>(before.size()); ++i) {
        if (const int place = placeOfRow(after, before[static_cast<std::size_t>(i)]); place >= 0)
            return place;
    }
    for (int i = old - 1; i >= 0; --i) {
        if (const int place = placeOfRow(after, before[static_cast<std::size_t>(i)]); place >= 0)
            return place;
    }
    // No row of before survives in after, and after is not empty, so the first place is chosen.
    return 0;
}

int playableCount(const std::vector<int>& rows, const LibraryFacts& facts)
{
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](int row) {
        return facts[static_cast<std::size_t>(row)].playable;
    }));
}

std::string_view storedName(LibraryShow show)
{
    return kShowNames[static_cast<std::size_t>(show)];
}

std::string_view storedName(LibraryOrder order)
{
    return kOrderNames[static_cast<std::size_t>(order)];
}

std::optional<LibraryShow> showFromStored(std::string_view word)
{
    return fromStored<LibraryShow>(kShowNames, word);
}

std::optional<LibraryOrder> orderFromStored(std::string_view word)
{
    return fromStored<LibraryOrder>(kOrderNames, word);
}

} // namespace tarvenor
