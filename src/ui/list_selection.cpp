#include "ui/list_selection.h"

#include <QEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace tarvenor::ui {
namespace {

/// Runs the selection handler once per gesture: on every change of the current row (mouse,
/// keyboard or drag), and on a click that changed nothing (the same row clicked again).
class SelectionWatcher : public QObject {
public:
    SelectionWatcher(QListWidget* list, std::function<void()> onSelect)
        : QObject(list), m_onSelect(std::move(onSelect))
    {
        list->viewport()->installEventFilter(this);
        connect(list, &QListWidget::currentRowChanged, this, [this](int) {
            m_changedSincePress = true;
            m_onSelect();
        });
        connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem*) {
            if (!m_changedSincePress)
                m_onSelect();
            m_changedSincePress = false;
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
        if (press || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove) {
            // Only the primary button picks a row; the others do nothing here.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const bool primary =
                type == QEvent::MouseMove
                    ? mouse->buttons() == Qt::NoButton || (mouse->buttons() & Qt::LeftButton)
                    : mouse->button() == Qt::LeftButton;
            if (!primary)
                return true;
        }
        // Seen before the list handles the press, so a row change it causes is counted.
        if (press)
            m_changedSincePress = false;
        return false;
    }

private:
    std::function<void()> m_onSelect;
    bool m_changedSincePress = false;
};

/// A list with the focus and no current row marks its first row as the focused place, as the
/// platform's list box does: otherwise the focus would be in the list with nothing to show it.
class FirstRowFocusMark : public QStyledItemDelegate {
public:
    explicit FirstRowFocusMark(QListWidget* list) : QStyledItemDelegate(list), m_list(list)
    {
        list->installEventFilter(this);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.row() == 0 && m_list->hasFocus() && !m_list->currentIndex().isValid())
            option->state |= QStyle::State_HasFocus;
    }
    // Watches the list, not an editor: the lists are never edited, and the base class would
    // take the list's Tab for an editor's.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            m_list->viewport()->update();
        return false;
    }

private:
    QListWidget* m_list;
};

} // namespace

void onListSelection(QListWidget* list, std::function<void()> onSelect)
{
    new SelectionWatcher(list, std::move(onSelect));
}

void startWithoutSelection(QListWidget* list)
{
    // An item view makes its first row current when it gets the focus, unless a current index
    // was ever set; setting the empty one keeps the list unselected until the user picks a row.
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(QModelIndex());
    if (dynamic_cast<FirstRowFocusMark*>(list->itemDelegate()) == nullptr)
        list->setItemDelegate(new FirstRowFocusMark(list));
}

} // namespace tarvenor::ui
