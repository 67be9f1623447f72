#pragma once

#include "core/roms/rom_marks.h"
#include "core/texts/player_texts.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QListWidget;
class QListWidgetItem;

namespace tarvenor::ui {

class GameLibrary;

/// What the game list says of each title beside its name: the ROM mark (a muted title, and why
/// in its tip) and what was played. Screen readers hear the same words as the tip shows.
class GameListNotes {
public:
    GameListNotes(QListWidget* list, std::filesystem::path programDir,
                  std::function<Wording()> wording);

    /// Marks the titles whose ROM sets are not all there; clears the marks for nothing.
    void applyRomMarks(const std::optional<RomMarks>& marks);

    /// A title's tip and accessible description: its ROM mark and what was played.
    void showRowNotes(int row);

    /// The list shows the player's view: each row's item and its favourite mark come from it.
    void followLibrary(const GameLibrary* library) { m_library = library; }

    /// What the list knows stops a row's game (its set's missing files, named first); "" when
    /// it knows of nothing, or only of wrong or damaged data, with which MAME starts the game.
    std::string knownMissing(int row) const;

private:
    QListWidget* m_list;
    std::filesystem::path m_programDir;
    std::function<Wording()> m_wording;
    QListWidgetItem* itemOf(int row) const;

    std::optional<RomMarks> m_marks; ///< what the list shows of the ROM sets
    const GameLibrary* m_library = nullptr;
};

} // namespace tarvenor::ui
