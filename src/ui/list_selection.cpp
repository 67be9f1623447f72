#include "list_selection.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QSignalBlocker>

namespace tarvenor::ui {

void onListSelection(QListWidget* list, std::function<void()> onSelect)
{
    // A mouse press moves the current row before the click arrives; the click then reports it,
    // so a row change made while a button is down is left to the click.
    QObject::connect(list, &QListWidget::currentRowChanged, list, [onSelect](int) {
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            onSelect();
    });
    QObject::connect(list, &QListWidget::itemClicked, list,
                     [onSelect](QListWidgetItem*) { onSelect(); });
}

void startWithoutSelection(QListWidget* list)
{
    // An item view makes its first row current when it gets the focus, unless a current index
    // was ever set; setting the empty one keeps the list unselected until the user picks a row.
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(QModelIndex());
}

} // namespace tarvenor::ui
