// The game list as the player's library: which rows each view shows, in which order, where the
// choice goes when the view changes, and what is kept beside the play history.
#include "core/catalogue/library_view.h"
#include "core/runs/play_history.h"
#include "platform/text/ascii.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace tarvenor;
using tarvenor::test::readFile;
using tarvenor::test::TempDir;
using tarvenor::test::writeFile;

namespace {

/// Favourites 60, 5 and 13; playable 0, 5, 13 and 99; played: 99 twice on the 14th, 5 four
/// times on the 10th, 60 once on the 14th (the same day as 99), 13 four times on the 12th.
LibraryFacts fixtureFacts()
{
    LibraryFacts facts;
    // Rows are size_t indexes into LibraryFacts; the casts are needed because the fixture lists
    // them as int.
    for (int row : {60, 5, 13})
        facts[static_cast<std::size_t>(row)].favourite = true;
    for (int row : {0, 5, 13, 99})
        facts[static_cast<std::size_t>(row)].playable = true;
    const struct {
        int row;
        int plays;
        const char* day;
    } played[] = {
        {99, 2, "2026-12-14"}, {5, 4, "2026-12-10"}, {60, 1, "2026-12-14"}, {13, 4, "2026-12-12"}};
    for (const auto& p : played) {
        facts[static_cast<std::size_t>(p.row)].plays = p.plays;
        facts[static_cast<std::size_t>(p.row)].lastDay = p.day;
    }
    return facts;
}

// Every catalogue row from 0 to kCatalogueSize-1 in order, which the default view must give.
std::vector<int> allRows()
{
    std::vector<int> rows(kCatalogueSize);
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

/// The catalogue rows in order, without the ones named.
std::vector<int> allRowsBut(std::initializer_list<int> left)
{
    std::vector<int> rows;
    for (int row : allRows()) {
        // Keeps a row only when it is not among those named.
        if (std::find(left.begin(), left.end(), row) == left.end())
            rows.push_back(row);
    }
    return rows;
}

// first is taken by value so it can be extended and returned without touching the caller's vector.
std::vector<int> joined(std::vector<int> first, const std::vector<int>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

} // namespace

// Traced from the fixture: by last played 60 and 99 (the 14th), then 13 (the 12th), then 5 (the
// 10th); by most played 5 and 13 (4 plays), then 99 (2), then 60 (1). Rows never played follow in
// catalogue order.
TEST(LibraryView, EachViewAndOrderListsItsRowsWithNeverPlayedLastInCatalogueOrder)
{
    const LibraryFacts facts = fixtureFacts();
    const struct {
        const char* name;
        LibraryChoice choice;
        std::vector<int> rows;
    } cases[] = {
        {"the default is the catalogue", {}, allRows()},
        {"favourites in catalogue order",
         {LibraryShow::Favourites, LibraryOrder::Catalogue},
         {5, 13, 60}},
        {"playable in catalogue order",
         {LibraryShow::Playable, LibraryOrder::Catalogue},
         {0, 5, 13, 99}},
        // Equal days keep the catalogue's order: 60 before 99.
        {"all by last played",
         {LibraryShow::All, LibraryOrder::LastPlayed},
         joined({60, 99, 13, 5}, allRowsBut({5, 13, 60, 99}))},
        // Equal counts keep the catalogue's order: 5 before 13.
        {"all by most played",
         {LibraryShow::All, LibraryOrder::MostPlayed},
         joined({5, 13, 99, 60}, allRowsBut({5, 13, 60, 99}))},
        {"favourites by last played",
         {LibraryShow::Favourites, LibraryOrder::LastPlayed},
         {60, 13, 5}},
        {"playable by most played, never played last",
         {LibraryShow::Playable, LibraryOrder::MostPlayed},
         {5, 13, 99, 0}},
        {"playable by title", {LibraryShow::Playable, LibraryOrder::Title}, {13, 99, 5, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(libraryRows(c.choice, facts), c.rows) << c.name;
}

TEST(LibraryView, ByTitleIsAlphabeticalIgnoringCaseAndKeepsEqualTitlesInCatalogueOrder)
{
    // Empty facts must still list every row when ordered by title.
    const std::vector<int> rows =
        libraryRows({LibraryShow::All, LibraryOrder::Title}, LibraryFacts{});
    ASSERT_EQ(rows.size(), kCatalogueSize);
    EXPECT_EQ(kCatalogue[static_cast<std::size_t>(rows.front())].title,
              "19XX: The War Against Destiny (Hispanic 951218)");
    // Each pair of neighbours is compared after asciiLower, so case never decides the order; ties
    // must keep rising row numbers.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string a = asciiLower(kCatalogue[static_cast<std::size_t>(rows[i - 1])].title);
        const std::string b = asciiLower(kCatalogue[static_cast<std::size_t>(rows[i])].title);
        EXPECT_LE(a, b) << i;
        if (a == b) {
            EXPECT_LT(rows[i - 1], rows[i]) << "equal titles keep their order: " << a;
        }
    }
    // Rows 38 and 66 share one title, so by title they sit next to each other with 38 first.
    EXPECT_EQ(placeOfRow(rows, 38) + 1, placeOfRow(rows, 66)) << "the twin rows of one title";
}

TEST(LibraryView, PlacesMapToRowsThroughTheView)
{
    const std::vector<int> rows{60, 99, 13};
    const struct {
        int place;
        int row;
    } cases[] = {{0, 60}, {1, 99}, {2, 13}, {3, -1}, {-1, -1}, {101, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(rowAtPlace(rows, c.place), c.row) << c.place;
    EXPECT_EQ(placeOfRow(rows, 99), 1);
    EXPECT_EQ(placeOfRow(rows, 0), -1) << "a hidden row has no place";
}

TEST(LibraryView, AChoiceTheViewHidesGoesToTheNearestShownNeighbourBelowThenAbove)
{
    const std::vector<int> before{10, 20, 30, 40, 50};
    const struct {
        const char* name;
        std::vector<int> after;
        int chosen;
        int place;
    } cases[] = {
        {"still shown, moved", {50, 40, 30, 20, 10}, 20, 3},
        {"hidden: the next one below", {10, 40, 50}, 20, 1},
        {"hidden with the rows below: the one above", {10, 50}, 30, 1},
        {"the last hidden: the one above", {10, 20}, 50, 1},
        {"hidden, the one below reordered", {40, 10}, 30, 0},
        {"nothing left", {}, 30, -1},
        {"nothing was chosen", {10, 20}, -1, -1},
    };
    // The chosen row is looked for in the new view first; if hidden, the rows after it in the old
    // view are tried in turn, then the rows before it. For after {10, 50} with 30 chosen, 40 is
    // hidden and 50 is shown, giving place 1; with {10, 20} and 50 chosen, nothing follows, so 20
    // at place 1.
    for (const auto& c : cases)
        EXPECT_EQ(placeAfterChange(before, c.after, c.chosen), c.place) << c.name;
}

TEST(LibraryView, CountsThePlayableRowsOfTheView)
{
    const LibraryFacts facts = fixtureFacts();
    // Of the fixture rows, 0, 5, 13 and 99 are playable; 60 is a favourite but not playable, so
    // {5, 13, 60} gives 2.
    EXPECT_EQ(playableCount(allRows(), facts), 4);
    EXPECT_EQ(playableCount({5, 13, 60}, facts), 2);
    EXPECT_EQ(playableCount({}, facts), 0);
}

TEST(LibraryKeeping, FavouritesAndTheViewAreKeptWithThePlaysAndMoveWithTheFolder)
{
    TempDir dir;
    const std::string settings = "[General]\r\nlanguage=english.dat\r\n";
    writeFile(dir / "program" / "tarvenor.cfg", settings);
    {
        const PlayHistory history(dir / "program");
        const PlayHistory::Library fresh = history.readLibrary();
        EXPECT_EQ(fresh.choice, LibraryChoice{}) << "the default view";
        EXPECT_EQ(std::count(fresh.favourites.begin(), fresh.favourites.end(), true), 0);
        ASSERT_TRUE(history.add(19, 60, "2026-12-14"));
        ASSERT_TRUE(history.setFavourite(88, true));
        ASSERT_TRUE(history.setFavourite(99, true));
        // Setting and then clearing 99 leaves it off, as the check over the catalogue confirms.
        ASSERT_TRUE(history.setFavourite(99, false));
        ASSERT_TRUE(history.setChoice({LibraryShow::Favourites, LibraryOrder::Catalogue}, {}));
        ASSERT_TRUE(history.setChoice({LibraryShow::Favourites, LibraryOrder::MostPlayed},
                                      {LibraryShow::Favourites, LibraryOrder::Catalogue}));
        // Row 101 is refused and false is returned.
        EXPECT_FALSE(history.setFavourite(101, true)) << "not a catalogue row";
    }
    // Keeping favourites and the view must leave tarvenor.cfg byte for byte as written.
    EXPECT_EQ(readFile(dir / "program" / "tarvenor.cfg"), settings) << "the settings untouched";
    // Reading from the renamed folder shows everything is kept inside the program folder itself.
    std::filesystem::rename(dir / "program", dir / "moved");
    const PlayHistory::Library kept = PlayHistory(dir / "moved").readLibrary();
    EXPECT_EQ(kept.choice, (LibraryChoice{LibraryShow::Favourites, LibraryOrder::MostPlayed}));
    for (const GameEntry& entry : kCatalogue)
        EXPECT_EQ(kept.favourites[static_cast<std::size_t>(entry.position)], entry.position == 88)
            << "rows 19, 88 and 99 share a token and are kept apart: " << entry.position;
    // The one add call left row 19 with a count of 1, and row 88, though a favourite, with no
    // plays.
    ASSERT_TRUE(kept.plays[19].has_value());
    EXPECT_EQ(kept.plays[19]->count, 1);
    EXPECT_FALSE(kept.plays[88].has_value());
}

TEST(LibraryKeeping, ValuesThatAreNotOursReadAsTheDefault)
{
    TempDir dir;
    // show is valid but order is not, and the whole choice reads as the default. The favourite
    // given "yes" is not taken, while "1" is, and a play whose day is not a date is dropped.
    writeFile(dir / kPlayHistoryFileName,
              "[List]\r\nshow=Favourites\r\norder=sideways\r\n[Favourites]\r\nssf2.0=yes\r\n"
              "ssf2a.1=1\r\n[Plays]\r\nssf2.0=1 2 yesterday\r\n");
    const PlayHistory::Library kept = PlayHistory(dir.path()).readLibrary();
    EXPECT_EQ(kept.choice, LibraryChoice{});
    EXPECT_FALSE(kept.favourites[0]);
    EXPECT_TRUE(kept.favourites[1]);
    EXPECT_FALSE(kept.plays[0].has_value());
}
