#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tarvenor::ui {

/// A dialog window of the launcher: fixed border, shown without an owner. OK hides it and it
/// keeps its state; the close box unloads it, so that the next opening builds it afresh.
class DialogWindow : public QWidget {
    Q_OBJECT
public:
    DialogWindow(const QString& title, int widthTwips, int heightTwips, const QString& icon);

    /// True once the close box has discarded the window.
    bool unloaded() const { return m_unloaded; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_unloaded = false;
};

/// The one slot of a dialog: empty at start, filled on first use, refilled after an unload.
template <class Dialog> class DialogSlot {
public:
    DialogSlot() = default;
    DialogSlot(const DialogSlot&) = delete;
    DialogSlot& operator=(const DialogSlot&) = delete;
    ~DialogSlot() { delete m_dialog.data(); }

    /// The loaded dialog, loading it (hidden) from its design when there is none.
    Dialog* load(const std::function<Dialog*()>& create)
    {
        if (!m_dialog || m_dialog->unloaded())
            m_dialog = create();
        return m_dialog;
    }

    /// Shows the dialog without blocking, loading it first when needed.
    Dialog* open(const std::function<Dialog*()>& create)
    {
        Dialog* dialog = load(create);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        return dialog;
    }

    /// The loaded dialog, or nullptr.
    Dialog* loaded() const
    {
        return (m_dialog && !m_dialog->unloaded()) ? m_dialog.data() : nullptr;
    }

private:
    QPointer<Dialog> m_dialog;
};

} // namespace tarvenor::ui
