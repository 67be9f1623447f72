#include "ui/game_list_notes.h"

#include "core/catalogue/catalogue.h"
#include "core/runs/play_history.h"
#include "ui/game_library.h"
#include "ui/look.h"

#include <QColor>
#include <QListWidget>
#include <QStringList>

#include <utility>

namespace tarvenor::ui {

GameListNotes::GameListNotes(QListWidget* list, std::filesystem::path programDir,
                             std::function<Wording()> wording)
    : m_list(list), m_programDir(std::move(programDir)), m_wording(std::move(wording))
{}

void GameListNotes::applyRomMarks(const std::optional<RomMarks>& marks)
{
    const std::optional<RomMarks> before = std::exchange(m_marks, marks);
    // A muted title that still reads on the list's light yellow: 4.4:1.
    static const QColor kMissing(118, 118, 118);
    for (const GameEntry& entry : kCatalogue) {
        const auto row = static_cast<std::size_t>(entry.position);
        // The deep check sends marks after each archive: a title whose mark is as it was keeps
        // its tip, and nothing is read for it.
        if (before && marks && before->games[row].found == marks->games[row].found
            && before->games[row].text == marks->games[row].text)
            continue;
        const bool found = !marks || marks->games[row].found;
        itemOf(entry.position)
            ->setData(Qt::ForegroundRole, found ? QVariant() : QVariant(kMissing));
        showRowNotes(entry.position);
    }
}

void GameListNotes::showRowNotes(int row)
{
    QListWidgetItem* item = itemOf(row);
    if (item == nullptr || !isCataloguePosition(row))
        return;
    QStringList notes;
    // The star is never shown by the mark alone.
    if (m_library && m_library->isFavourite(row))
        notes << QString::fromStdString(m_wording()(Text::RowFavourite));
    if (m_marks)
        notes << QString::fromStdString(m_marks->games[static_cast<std::size_t>(row)].text);
    if (const std::optional<PlayRecord> plays = PlayHistory(m_programDir).read(row))
        notes << QString::fromStdString(describePlays(*plays, m_wording()));
    const QString title = toQString(kCatalogue[static_cast<std::size_t>(row)].title);
    // Colour is never the only sign: screen readers hear the same words. Plain text, one line
    // each: the titles, the marks and the plays hold no markup.
    const QString text = notes.join(QLatin1Char('\n'));
    item->setData(Qt::AccessibleDescriptionRole, text.isEmpty() ? QVariant() : QVariant(text));
    item->setToolTip(text.isEmpty() ? title : title + QLatin1Char('\n') + text);
}

QListWidgetItem* GameListNotes::itemOf(int row) const
{
    return m_library ? m_library->item(row) : m_list->item(row);
}

std::string GameListNotes::knownMissing(int row) const
{
    if (!m_marks || !isCataloguePosition(row))
        return {};
    // Only a set that stops the game: one with wrong or damaged data starts, and what it does
    // then is the run's own story.
    const RomMark& mark = m_marks->games[static_cast<std::size_t>(row)];
    return mark.stops ? mark.text : std::string();
}

} // namespace tarvenor::ui
