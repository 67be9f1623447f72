#pragma once

#include "core/catalogue/library_view.h"
#include "core/roms/rom_marks.h"
#include "core/runs/play_history_keeper.h"
#include "core/texts/player_texts.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPoint;
class QWidget;

namespace tarvenor::ui {

/// The game list as the player's library: favourites, the titles a view shows and their order,
/// and the list's menu. The list's places map to catalogue rows through the view; each row keeps
/// one item for the whole run, shown or not, so what the window puts on a row stays with it.
class GameLibrary : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<Wording()> wording;
        /// A row's favourite mark changed: its notes are told again.
        std::function<void(int row)> rowChanged;
        /// The view left nothing to choose: the window goes back to no game chosen.
        std::function<void()> nothingChosen;
    };

    /// Takes over a list that holds the catalogue's rows in order; heading gets the count's tip.
    /// The player's marks and views are saved through history, which is read elsewhere.
    GameLibrary(QListWidget* list, QWidget* heading, PlayHistoryKeeper& history, Hooks hooks);
    ~GameLibrary() override;

    /// The play history was read. The first read brings the favourites and the view kept beside
    /// the settings, and lays the list out in that view, but what the player changed before it
    /// came stands; every read brings the plays, which the orders by plays follow.
    void historyRead(const PlayHistory::Library& kept);
    bool historyLoaded() const { return m_loaded; }

    /// The item of a catalogue row, whether the view shows it or not.
    QListWidgetItem* item(int row) const;
    /// The catalogue row at the list's current place; -1 for none.
    int chosenRow() const;
    bool isFavourite(int row) const;
    LibraryChoice choice() const { return m_choice; }

    /// What the marks say Run would start; no marks, nothing.
    void setPlayable(const std::optional<RomMarks>& marks);
    /// The words on the list follow the language: read again now, once the first frame is shown.
    void retranslate();
    /// The window's first frame is on screen: the count and the empty view's words are told.
    void firstFrameShown();

    /// What the menu does; kept at once.
    void setChoice(const LibraryChoice& choice);
    void setFavourite(int row, bool favourite);

    /// Opens the list's menu at a point of the screen with "Favourite" about a catalogue row
    /// (-1: none), or under the chosen row and about it for the keyboard.
    void openMenu(const QPoint& globalPos, int row);
    void openMenuFromKeyboard();
    QMenu* menu() const { return m_menu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void layOut();
    void showFavourite(int row);
    void tellCount();

    QListWidget* m_list;
    QWidget* m_heading;
    PlayHistoryKeeper& m_history;
    Hooks m_hooks;
    std::array<QListWidgetItem*, kCatalogueSize> m_items{};
    std::vector<int> m_rows;
    LibraryFacts m_facts;
    LibraryChoice m_choice;
    bool m_shown = false;
    bool m_loaded = false;                            ///< the history's first read came
    std::array<bool, kCatalogueSize> m_markedEarly{}; ///< favourites changed before it came
    bool m_choiceEarly = false;                       ///< the view was changed before it came
    bool m_marksKnown = false;                        ///< the ROM sets have been looked at once
    Wording m_words;          ///< the list's words in the current language, read when it changes
    QPointer<QLabel> m_empty; ///< goes with the viewport, its parent
    const QObject* m_viewport = nullptr; ///< the list's viewport, watched for its size
    QMenu* m_menu = nullptr;
    QAction* m_favourite = nullptr;
    int m_menuRow = -1; ///< the row "Favourite" marks: the one the menu was opened on
    std::array<QAction*, 3> m_shows{};
    std::array<QAction*, 4> m_orders{};
};

} // namespace tarvenor::ui
