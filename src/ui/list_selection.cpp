#include "list_selection.h"

#include <QEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QSignalBlocker>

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
        // Seen before the list handles the press, so a row change it causes is counted.
        if (event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::MouseButtonDblClick)
            m_changedSincePress = false;
        return false;
    }

private:
    std::function<void()> m_onSelect;
    bool m_changedSincePress = false;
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
}

} // namespace tarvenor::ui
