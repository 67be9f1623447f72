#pragma once

#include "core/catalogue/catalogue.h"
#include "core/roms/rom_marks.h"
#include "core/runs/play_history.h"
#include "core/texts/player_texts.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

class QListWidget;
class QListWidgetItem;
class QString;

namespace tarvenor::ui {

class GameLibrary;

/// What the game list says of each title beside its name: the ROM mark (a muted title, and why
/// in its tip) and what was played. Screen readers hear the same words as the tip shows.
/// A row's tip and description are put together when they are asked for, from the words, the
/// marks and the play history kept here: a marks update or a language choice builds none.
class GameListNotes {
public:
    using Plays = std::array<std::optional<PlayRecord>, kCatalogueSize>;

    /// `readPlays` reads the play history; it is read once after each change of the notes, when
    /// a row's words are first asked for, never once per row.
    GameListNotes(QListWidget* list, std::function<Plays()> readPlays,
                  std::function<const Wording&()> wording);

    /// The list's item for a title: its tip and accessible description come from these notes.
    QListWidgetItem* makeItem(int row, const QString& title) const;

    /// Marks the titles whose ROM sets are not all there; clears the marks for nothing.
    void applyRomMarks(const std::optional<RomMarks>& marks);

    /// A title's notes changed (its plays, its favourite mark): they are told anew when next
    /// asked for.
    void showRowNotes(int row);

    /// The words or the play history changed for every title.
    void refresh() { m_plays.reset(); }

    /// A title's tip: its name, then its notes, one a line.
    QString tip(int row) const;
    /// What screen readers hear of a title beside its name: the same notes as the tip; "" for
    /// none.
    QString description(int row) const;

    /// The list shows the player's view: each row's item and its favourite mark come from it.
    void followLibrary(const GameLibrary* library) { m_library = library; }

    /// What the list knows stops a row's game (its set's missing files, named first); "" when
    /// it knows of nothing, or only of wrong or damaged data, with which MAME starts the game.
    std::string knownMissing(int row) const;

private:
    QListWidget* m_list;
    std::function<Plays()> m_readPlays;
    std::function<const Wording&()> m_wording;
    QListWidgetItem* itemOf(int row) const;

    std::optional<RomMarks> m_marks;      ///< what the list shows of the ROM sets
    mutable std::optional<Plays> m_plays; ///< the play history as last read; none when stale
    const GameLibrary* m_library = nullptr;
};

} // namespace tarvenor::ui
