/*
 * Gives each launcher dialog its title, icon, fixed size and pointer, and turns a close into an
 * unload.
 */
#include "ui/dialog_window.h"

#include "ui/look.h"

#include <QCloseEvent>
#include <QIcon>

namespace tarvenor::ui {

DialogWindow::DialogWindow(const QString& title, int widthTwips, int heightTwips,
                           const QString& icon)
{
    initResources();
    setWindowTitle(title);
    setWindowIcon(QIcon(designPicture(icon)));
    makeFixedWindow(this, widthTwips, heightTwips);
    setCursor(customPointer());
}

void DialogWindow::closeEvent(QCloseEvent* event)
{
    // Flagged before deletion, because DialogSlot checks unloaded() while its pointer is still
    // set.
    m_unloaded = true;
    deleteLater();
    event->accept();
}

} // namespace tarvenor::ui
