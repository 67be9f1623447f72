// The game list's notes: a row's tip and description are put together when asked for, from the
// play history read once for all rows, and always speak of the row's own title.
#include "ui/game_list_notes.h"

#include "core/catalogue/catalogue.h"
#include "ui/look.h"

#include <QListWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tarvenor::ui {
namespace {

class GameListNotesTest : public ::testing::Test {
protected:
    GameListNotesTest()
    {
        for (std::size_t row = 0; row < kCatalogueSize; ++row)
            plays[row] = PlayRecord{static_cast<int>(row) + 2, 60, "2026-12-14"};
        notes = std::make_unique<GameListNotes>(
            &list,
            [this] {
                ++reads;
                return plays;
            },
            [this]() -> const Wording& { return words; });
    }

    /// The list in the given order of catalogue rows, as a view lays it out.
    void fill(bool reversed)
    {
        for (std::size_t i = 0; i < kCatalogueSize; ++i) {
            const std::size_t row = reversed ? kCatalogueSize - 1 - i : i;
            list.addItem(notes->makeItem(static_cast<int>(row), toQString(kCatalogue[row].title)));
        }
    }

    static RomMarks marks(bool found, const char* text)
    {
        RomMarks all;
        all.games.assign(kCatalogueSize, RomMark{found, text, !found});
        return all;
    }

    QListWidget list;
    GameListNotes::Plays plays;
    Wording words; ///< English throughout
    int reads = 0;
    std::unique_ptr<GameListNotes> notes;
};

TEST_F(GameListNotesTest, MarksUpdatesAndLanguageChoicesBuildNoNotesAndReadTheHistoryOnce)
{
    fill(false);
    // The deep check's updates: every mark changes, back and forth, and a language choice.
    for (int update = 0; update < 6; ++update)
        notes->applyRomMarks(marks(update % 2 == 0, update % 2 == 0 ? "good" : "missing"));
    notes->refresh();
    EXPECT_EQ(reads, 0) << "no row's notes are built before they are asked for";
    // Every row's tip and description, as a screen reader walking the list asks for them.
    for (int i = 0; i < list.count(); ++i) {
        (void)list.item(i)->toolTip();
        (void)list.item(i)->data(Qt::AccessibleDescriptionRole);
    }
    EXPECT_EQ(reads, 1) << "the history is read once for all rows";
    // A play changes one row: the history is read once again, and the row tells the new count.
    plays[3] = PlayRecord{1, 15, "2026-12-14"};
    notes->showRowNotes(3);
    EXPECT_EQ(list.item(3)->toolTip(),
              list.item(3)->text() + "\nmissing\nPlayed once, 15 s, on 2026-12-14");
    EXPECT_EQ(list.item(4)->data(Qt::AccessibleDescriptionRole).toString().toStdString(),
              "missing\nPlayed 6 times, 1 min in all, last on 2026-12-14");
    EXPECT_EQ(reads, 2);
}

TEST_F(GameListNotesTest, EachRowSpeaksOfItsOwnTitleInAnyOrder)
{
    fill(true);
    notes->applyRomMarks(std::nullopt);
    for (int i = 0; i < list.count(); ++i) {
        const QListWidgetItem* item = list.item(i);
        const int row = static_cast<int>(kCatalogueSize) - 1 - i;
        const QString says = item->data(Qt::AccessibleDescriptionRole).toString();
        EXPECT_EQ(item->toolTip(), item->text() + "\n" + says) << i;
        EXPECT_TRUE(says.startsWith(QString("Played %1 times").arg(row + 2))) << i;
    }
    // With nothing played, a tip is the title alone and there is no description.
    plays = {};
    notes->refresh();
    EXPECT_EQ(list.item(0)->toolTip(), list.item(0)->text());
    EXPECT_FALSE(list.item(0)->data(Qt::AccessibleDescriptionRole).isValid());
}

} // namespace
} // namespace tarvenor::ui
