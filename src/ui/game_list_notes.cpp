#include "ui/game_list_notes.h"

#include "ui/game_library.h"
#include "ui/look.h"

#include <QColor>
#include <QListWidget>
#include <QStringList>

#include <utility>

namespace tarvenor::ui {

namespace {

/// A title on the list, which knows its catalogue row wherever the view puts it, and asks the
/// notes for its tip and description only when the list, a tip or a screen reader wants them.
class NotedItem : public QListWidgetItem {
public:
    NotedItem(const GameListNotes* notes, int row, const QString& title)
        : QListWidgetItem(title), m_notes(notes), m_row(row)
    {}

    QVariant data(int role) const override
    {
        if (role == Qt::ToolTipRole)
            return m_notes->tip(m_row);
        if (role == Qt::AccessibleDescriptionRole) {
            const QString text = m_notes->description(m_row);
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        return QListWidgetItem::data(role);
    }

private:
    const GameListNotes* m_notes;
    int m_row;
};

} // namespace

GameListNotes::GameListNotes(QListWidget* list, std::function<Plays()> readPlays,
                             std::function<const Wording&()> wording)
    : m_list(list), m_readPlays(std::move(readPlays)), m_wording(std::move(wording))
{}

QListWidgetItem* GameListNotes::makeItem(int row, const QString& title) const
{
    return new NotedItem(this, row, title);
}

void GameListNotes::applyRomMarks(const std::optional<RomMarks>& marks)
{
    const std::optional<RomMarks> before = std::exchange(m_marks, marks);
    // What was played may have changed beside the marks (another launcher on the same folder):
    // the next note asked for reads it again, once for every row.
    refresh();
    // A muted title that still reads on the list's light yellow: 4.4:1.
    static const QColor kMissing(118, 118, 118);
    for (const GameEntry& entry : kCatalogue) {
        const auto row = static_cast<std::size_t>(entry.position);
        // The deep check sends marks after each archive: a title whose mark is as it was is
        // left alone.
        if (before && marks && before->games[row].found == marks->games[row].found)
            continue;
        const bool found = !marks || marks->games[row].found;
        if (QListWidgetItem* item = itemOf(entry.position))
            item->setData(Qt::ForegroundRole, found ? QVariant() : QVariant(kMissing));
    }
}

void GameListNotes::showRowNotes(int row)
{
    if (isCataloguePosition(row))
        refresh();
}

QString GameListNotes::description(int row) const
{
    if (!isCataloguePosition(row))
        return {};
    const auto at = static_cast<std::size_t>(row);
    if (!m_plays)
        m_plays = m_readPlays ? m_readPlays() : Plays{};
    QStringList notes;
    const Wording& words = m_wording();
    // The star is never shown by the mark alone.
    if (m_library && m_library->isFavourite(row))
        notes << QString::fromStdString(words(Text::RowFavourite));
    if (m_marks)
        notes << QString::fromStdString(m_marks->games[at].text);
    if (const std::optional<PlayRecord>& plays = (*m_plays)[at])
        notes << QString::fromStdString(describePlays(*plays, words));
    // Colour is never the only sign: screen readers hear the same words. Plain text, one line
    // each: the titles, the marks and the plays hold no markup.
    return notes.join(QLatin1Char('\n'));
}

QString GameListNotes::tip(int row) const
{
    if (!isCataloguePosition(row))
        return {};
    // Long titles are cut by the list's width; the tip shows them whole.
    const QString title = toQString(kCatalogue[static_cast<std::size_t>(row)].title);
    const QString text = description(row);
    return text.isEmpty() ? title : title + QLatin1Char('\n') + text;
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
