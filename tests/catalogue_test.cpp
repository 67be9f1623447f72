/*
 * Checks the game list against a printed copy kept in a tab-separated fixture, the form of every
 * romset token, the rows that share a title or a token, and how SelectGame turns a place in the
 * list into romname and snapname. Each SelectGame case starts from declarations fresh from
 * startDeclarations, so no case sees another's selection.
 */
#include "core/catalogue/catalogue.h"
#include "core/catalogue/declarations.h"
#include "core/catalogue/game_selection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace tarvenor;

namespace {

struct PrintedRow {
    int position;
    std::string title;
    std::string token;
};

// The printed list, kept as a tab-separated file so that it is checked apart from the code.
std::vector<PrintedRow> printedCatalogue()
{
    // Each fixture line is position, tab, title, tab, token, and the token is the rest of the
    // line, so its trailing blank is kept: "0\tSuper Street Fighter II (US 930911)\tssf2 " gives
    // position 0 and token "ssf2 ".
    std::vector<PrintedRow> rows;
    std::ifstream in(std::string(TARVENOR_FIXTURES) + "/catalogue.tsv");
    std::string line;
    while (std::getline(in, line)) {
        const auto tab1 = line.find('\t');
        const auto tab2 = line.find('\t', tab1 + 1);
        rows.push_back({std::stoi(line.substr(0, tab1)), line.substr(tab1 + 1, tab2 - tab1 - 1),
                        line.substr(tab2 + 1)});
    }
    return rows;
}

} // namespace

TEST(Catalogue, MatchesThePrintedListByteForByte)
{
    const std::vector<PrintedRow> printed = printedCatalogue();
    // The sizes must agree before any row is used as an index into kCatalogue.
    ASSERT_EQ(printed.size(), kCatalogue.size());
    for (const PrintedRow& row : printed) {
        const GameEntry& entry = kCatalogue[static_cast<std::size_t>(row.position)];
        EXPECT_EQ(entry.position, row.position);
        EXPECT_EQ(entry.title, row.title) << "position " << row.position;
        EXPECT_EQ(entry.token, row.token) << "position " << row.position;
    }
}

TEST(Catalogue, EveryTokenHasExactlyOneTrailingBlank)
{
    for (const GameEntry& entry : kCatalogue) {
        // At least four bytes, so that size() - 2 points at the last letter before the one blank.
        ASSERT_GE(entry.token.size(), 4u);
        EXPECT_EQ(entry.token.back(), ' ') << entry.position;
        EXPECT_NE(entry.token[entry.token.size() - 2], ' ') << entry.position;
    }
}

TEST(Catalogue, SharedTitlesAndTokensKeepTheirPositions)
{
    struct Case {
        int position;
        std::string_view token;
    };
    // Positions 19, 88 and 99 share "vampa ", and so do 38 and 66 with "mshj ", while 50 and 61
    // share a title but not a token.
    for (const Case c :
         {Case{19, "vampa "}, Case{88, "vampa "}, Case{99, "vampa "}, Case{50, "sfz2a "},
          Case{61, "sfz2aj "}, Case{38, "mshj "}, Case{66, "mshj "}}) {
        EXPECT_EQ(tokenAt(c.position), c.token) << "position " << c.position;
    }
    EXPECT_EQ(kCatalogue[50].title, kCatalogue[61].title);
    EXPECT_EQ(kCatalogue[0].title, "Super Street Fighter II (US 930911)");
    EXPECT_EQ(kCatalogue[100].title, "Vampire Savior : The Lord of Vampire (Euro 970519)");
}

TEST(SelectGame, MapsPlacesAndKeepsTheLastTokenForOtherPlaces)
{
    struct Step {
        int place;
        std::string_view romname;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Place -1 or 101 selects no row: before any selection romname stays empty, after one it keeps
    // the last token, as "avsp " at place 13 stays through place 101.
    const std::vector<Case> cases{
        {"first row", {{0, "ssf2 "}}},
        {"last row", {{100, "vsave "}}},
        {"no row before any selection", {{-1, ""}}},
        {"no row after a selection keeps it", {{5, "ddtod "}, {-1, "ddtod "}}},
        {"place past the list keeps it", {{13, "avsp "}, {101, "avsp "}}},
        {"same row twice", {{88, "vampa "}, {88, "vampa "}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Declarations run;
        startDeclarations(run);
        EXPECT_EQ(run.snapname, "");
        for (const Step& step : c.steps) {
            // Spoiling snapname before each step shows that SelectGame sets it to romname every
            // time, even when the place selects no row.
            run.snapname = "stale";
            SelectGame(run, step.place);
            EXPECT_EQ(run.romname, step.romname);
            EXPECT_EQ(run.snapname, step.romname);
        }
    }
}
