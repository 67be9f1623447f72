#include "list_selection.h"

#include <QEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMouseEvent>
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
