#include "ui/game_library.h"

#include "core/runs/play_history.h"
#include "ui/list_selection.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QtMath>

#include <utility>

namespace tarvenor::ui {
namespace {

/// The small star before a favourite's title, drawn for the list's text height.
QIcon starIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath star;
    const QPointF centre(size / 2.0, size / 2.0 + 0.5);
    const double outer = size / 2.0 - 0.5;
    const double inner = outer * 0.45;
    for (int point = 0; point < 10; ++point) {
        const double angle = -M_PI / 2 + point * M_PI / 5;
        const double radius = point % 2 == 0 ? outer : inner;
        const QPointF corner = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        if (point == 0)
            star.moveTo(corner);
        else
            star.lineTo(corner);
    }
    star.closeSubpath();
    // Gold with a dark brown edge: it reads on the list's light yellow and on the highlight.
    painter.setPen(QPen(QColor(110, 70, 0), 1));
    painter.setBrush(QColor(235, 160, 0));
    painter.drawPath(star);
    painter.end();
    // The same star on the chosen row: the style would otherwise tint it with the highlight.
    QIcon icon(pixmap);
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}

constexpr std::array<Text, 3> kShowTexts{Text::ListShowAll, Text::ListShowFavourites,
                                         Text::ListShowPlayable};
constexpr std::array<Text, 4> kOrderTexts{Text::ListAsCatalogued, Text::ListByTitle,
                                          Text::ListByLastPlayed, Text::ListByMostPlayed};

} // namespace

GameLibrary::GameLibrary(QListWidget* list, QWidget* heading, PlayHistoryKeeper& history,
                         Hooks hooks)
    : QObject(list), m_list(list), m_heading(heading), m_history(history), m_hooks(std::move(hooks))
{
    for (const GameEntry& entry : kCatalogue) {
        m_items[static_cast<std::size_t>(entry.position)] = m_list->item(entry.position);
        m_rows.push_back(entry.position);
    }
    m_empty = new QLabel(m_list->viewport());
    m_empty->setObjectName(QStringLiteral("File1Empty"));
    // The words come from a language file: shown as they are, never as markup.
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMargin(8);
    m_empty->hide();
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right click is about the title under the pointer, though it chooses no row.
        const QListWidgetItem* under = m_list->itemAt(pos);
        const int row = under ? rowAtPlace(m_rows, m_list->row(under)) : chosenRow();
        openMenu(m_list->viewport()->mapToGlobal(pos), row);
    });
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    m_viewport = m_list->viewport();
    buildMenu();
}

GameLibrary::~GameLibrary()
{
    // The rows the view hides are not the list's: their items are this library's.
    for (const GameEntry& entry : kCatalogue) {
        if (placeOfRow(m_rows, entry.position) < 0)
            delete m_items[static_cast<std::size_t>(entry.position)];
    }
}

void GameLibrary::buildMenu()
{
    m_menu = new QMenu(m_list);
    m_menu->setObjectName(QStringLiteral("File1Menu"));
    m_favourite = m_menu->addAction(QString());
    m_favourite->setCheckable(true);
    connect(m_favourite, &QAction::triggered, this,
            [this](bool on) { setFavourite(m_menuRow, on); });
    // Two groups of radio items, each after a separator; item i chooses the i-th view or order.
    auto addGroup = [this](auto& actions, auto choiceOf) {
        m_menu->addSeparator();
        auto* group = new QActionGroup(m_menu);
        for (std::size_t i = 0; i < actions.size(); ++i) {
            actions[i] = group->addAction(QString());
            actions[i]->setCheckable(true);
            m_menu->addAction(actions[i]);
            connect(actions[i], &QAction::triggered, this,
                    [this, i, choiceOf] { setChoice(choiceOf(i)); });
        }
    };
    addGroup(m_shows, [this](std::size_t i) {
        return LibraryChoice{static_cast<LibraryShow>(i), m_choice.order};
    });
    addGroup(m_orders, [this](std::size_t i) {
        return LibraryChoice{m_choice.show, static_cast<LibraryOrder>(i)};
    });
}

void GameLibrary::historyRead(const PlayHistory::Library& kept)
{
    for (const GameEntry& entry : kCatalogue) {
        const auto row = static_cast<std::size_t>(entry.position);
        RowFacts& facts = m_facts[row];
        facts.plays = kept.plays[row] ? kept.plays[row]->count : 0;
        facts.lastDay = kept.plays[row] ? kept.plays[row]->lastDay : std::string();
        if (!m_loaded && !m_markedEarly[row] && facts.favourite != kept.favourites[row]) {
            facts.favourite = kept.favourites[row];
            showFavourite(entry.position);
        }
    }
    const bool first = !std::exchange(m_loaded, true);
    if (first && !m_choiceEarly)
        m_choice = kept.choice;
    if (first || m_choice.order == LibraryOrder::LastPlayed
        || m_choice.order == LibraryOrder::MostPlayed) {
        layOut();
        tellCount();
    }
}

QListWidgetItem* GameLibrary::item(int row) const
{
    return isCataloguePosition(row) ? m_items[static_cast<std::size_t>(row)] : nullptr;
}

int GameLibrary::chosenRow() const
{
    return rowAtPlace(m_rows, m_list->currentRow());
}

bool GameLibrary::isFavourite(int row) const
{
    return isCataloguePosition(row) && m_facts[static_cast<std::size_t>(row)].favourite;
}

void GameLibrary::setPlayable(const std::optional<RomMarks>& marks)
{
    for (const GameEntry& entry : kCatalogue) {
        const auto row = static_cast<std::size_t>(entry.position);
        m_facts[row].playable = marks && marks->games[row].found;
    }
    m_marksKnown = true;
    if (m_choice.show == LibraryShow::Playable)
        layOut();
    tellCount();
}

void GameLibrary::firstFrameShown()
{
    m_shown = true;
    retranslate();
}

void GameLibrary::retranslate()
{
    // Read once the window is on screen: its words are in no frame's rows, and reading them is
    // a read of the language file for each text.
    if (!m_shown)
        return;
    m_words = m_hooks.wording ? m_hooks.wording() : Wording();
    tellCount();
}

void GameLibrary::setChoice(const LibraryChoice& choice)
{
    if (choice == m_choice)
        return;
    // Until the history's first read has come, what the file keeps is not known: the whole view
    // the player sees is saved, not only the part that differs from the view shown at start.
    const LibraryChoice kept =
        m_loaded ? m_choice
                 : LibraryChoice{choice.show == LibraryShow::All ? LibraryShow::Favourites
                                                                 : LibraryShow::All,
                                 choice.order == LibraryOrder::Catalogue ? LibraryOrder::Title
                                                                         : LibraryOrder::Catalogue};
    m_history.setChoice(choice, kept);
    m_choiceEarly = m_choiceEarly || !m_loaded;
    m_choice = choice;
    layOut();
    tellCount();
}

void GameLibrary::setFavourite(int row, bool favourite)
{
    if (!isCataloguePosition(row))
        return;
    m_facts[static_cast<std::size_t>(row)].favourite = favourite;
    m_history.setFavourite(row, favourite);
    if (!m_loaded)
        m_markedEarly[static_cast<std::size_t>(row)] = true;
    showFavourite(row);
    if (m_choice.show == LibraryShow::Favourites) {
        layOut();
        tellCount();
    }
}

void GameLibrary::showFavourite(int row)
{
    QListWidgetItem* rowItem = item(row);
    if (rowItem == nullptr)
        return;
    const int size = m_list->fontMetrics().height() - 2;
    rowItem->setData(Qt::DecorationRole, isFavourite(row) ? QVariant(starIcon(size)) : QVariant());
    if (m_hooks.rowChanged)
        m_hooks.rowChanged(row);
}

void GameLibrary::layOut()
{
    const std::vector<int> rows = libraryRows(m_choice, m_facts);
    if (rows != m_rows) {
        const int chosen = chosenRow();
        const int place = placeAfterChange(m_rows, rows, chosen);
        {
            // Quiet: taking the rows out and putting them back is no choice of the player's.
            const QSignalBlocker quiet(m_list);
            while (m_list->count() > 0)
                m_list->takeItem(m_list->count() - 1);
            for (int row : rows)
                m_list->addItem(m_items[static_cast<std::size_t>(row)]);
            m_rows = rows;
            if (place >= 0 && rowAtPlace(rows, place) == chosen)
                m_list->setCurrentRow(place);
            else
                startWithoutSelection(m_list);
        }
        if (place >= 0 && rowAtPlace(rows, place) != chosen) {
            // The chosen title is hidden: its neighbour is chosen as a click would, and the
            // preview follows.
            m_list->setCurrentRow(place);
        } else if (place < 0 && chosen >= 0) {
            m_hooks.nothingChosen();
        }
        if (m_list->currentRow() >= 0)
            m_list->scrollToItem(m_list->currentItem());
        else
            m_list->scrollToTop();
    }
    m_empty->setVisible(m_rows.empty());
    m_empty->setGeometry(m_list->viewport()->rect());
}

void GameLibrary::tellCount()
{
    if (!m_shown)
        return;
    const Wording& say = m_words;
    const QString count =
        QString::fromStdString(say(Text::ListCount, {std::to_string(playableCount(m_rows, m_facts)),
                                                     std::to_string(m_rows.size())}));
    QString description = count;
    // Until the ROM sets have been looked at, an empty playable view says nothing yet.
    if (m_rows.empty() && (m_marksKnown || m_choice.show != LibraryShow::Playable)) {
        const QString empty = QString::fromStdString(say(m_choice.show == LibraryShow::Favourites
                                                             ? Text::ListNoFavourites
                                                             : Text::ListNonePlayable));
        m_empty->setText(empty);
        description = empty + QLatin1Char('\n') + count;
    } else {
        m_empty->clear();
    }
    m_list->setAccessibleDescription(description);
    // Escaped: a tip would take the language file's words for markup. Kept on one line: the tip
    // box is narrow, and would break the count in the middle of its words.
    m_heading->setToolTip(
        QStringLiteral("<p style='white-space:pre'>%1</p>").arg(count.toHtmlEscaped()));
}

void GameLibrary::openMenu(const QPoint& globalPos, int row)
{
    if (m_menu->isVisible())
        return;
    const Wording& say = m_words;
    // "&" would mark a shortcut letter in a menu item: the language file's words stand as they are.
    auto words = [&say](Text text) {
        return QString::fromStdString(say(text)).replace(QLatin1Char('&'), QStringLiteral("&&"));
    };
    m_menuRow = row;
    m_favourite->setText(words(Text::ListFavourite));
    m_favourite->setEnabled(isCataloguePosition(row));
    m_favourite->setChecked(isFavourite(row));
    for (std::size_t i = 0; i < m_shows.size(); ++i) {
        m_shows[i]->setText(words(kShowTexts[i]));
        m_shows[i]->setChecked(static_cast<std::size_t>(m_choice.show) == i);
    }
    for (std::size_t i = 0; i < m_orders.size(); ++i) {
        m_orders[i]->setText(words(kOrderTexts[i]));
        m_orders[i]->setChecked(static_cast<std::size_t>(m_choice.order) == i);
    }
    m_menu->popup(globalPos);
}

void GameLibrary::openMenuFromKeyboard()
{
    QPoint at = m_list->viewport()->rect().topLeft();
    if (const QListWidgetItem* current = m_list->currentItem())
        at = m_list->visualItemRect(current).bottomLeft();
    openMenu(m_list->viewport()->mapToGlobal(at), chosenRow());
}

bool GameLibrary::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
        if (key->key() == Qt::Key_Menu || shiftF10) {
            openMenuFromKeyboard();
            return true;
        }
    }
    // The platform's own menu request from the Menu key comes to the list, at a point that may
    // stand on another row: from the keyboard the menu is always about the chosen title.
    if (watched == m_list && event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        openMenuFromKeyboard();
        return true;
    }
    // Compared, never asked: the list may be half taken down when its viewport's last events come.
    if (watched == m_viewport && event->type() == QEvent::Resize && m_empty)
        m_empty->setGeometry(static_cast<QWidget*>(watched)->rect());
    return false;
}

} // namespace tarvenor::ui
