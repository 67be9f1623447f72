/*
 * Makes a set of radio buttons act as one keyboard group. An OptionGroup, parented to the first
 * button's parent so it lives as long as that container, filters key presses on each button and
 * re-picks the single tab stop whenever a check changes.
 */
#include "ui/option_group.h"

#include <QEvent>
#include <QKeyEvent>
#include <QRadioButton>

#include <algorithm>

namespace tarvenor::ui {
namespace {

class OptionGroup : public QObject {
public:
    // Needs at least one button, since front() is read; makeOptionGroup ensures that.
    explicit OptionGroup(std::vector<QRadioButton*> buttons)
        : QObject(buttons.front()->parent()), m_buttons(std::move(buttons))
    {
        for (QRadioButton* button : m_buttons) {
            button->installEventFilter(this);
            connect(button, &QRadioButton::toggled, this, [this] { updateTabStop(); });
        }
        // Picks the first tab stop before any button toggles.
        updateTabStop();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only key presses are handled; releases and other events pass on unchanged.
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        int step = 0;
        if (key == Qt::Key_Up || key == Qt::Key_Left)
            step = -1;
        else if (key == Qt::Key_Down || key == Qt::Key_Right)
            step = 1;
        if (step == 0)
            return false;
        const auto here = std::find(m_buttons.begin(), m_buttons.end(), watched);
        if (here == m_buttons.end())
            return false;
        const auto count = static_cast<int>(m_buttons.size());
        int index = static_cast<int>(here - m_buttons.begin());
        // The index wraps: with four buttons, Down on index 3 gives (3 + 1 + 4) % 4 = 0 and Up on
        // index 0 gives 3. Disabled buttons are skipped, and after count tries the walk is back at
        // the start.
        for (int tries = 0; tries < count; ++tries) {
            index = (index + step + count) % count;
            QRadioButton* next = m_buttons[static_cast<std::size_t>(index)];
            if (next->isEnabled()) {
                next->setChecked(true);
                next->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
        // An arrow key is consumed even when no enabled button was found.
        return true;
    }

private:
    /// Only one button of the group is a tab stop; the others still take the focus on a click.
    void updateTabStop()
    {
        // The last enabled checked button wins; failing that, the first enabled one; with none
        // enabled every button gets ClickFocus.
        QRadioButton* stop = nullptr;
        for (QRadioButton* button : m_buttons) {
            if (button->isEnabled() && button->isChecked())
                stop = button;
        }
        for (QRadioButton* button : m_buttons) {
            if (stop == nullptr && button->isEnabled())
                stop = button;
        }
        for (QRadioButton* button : m_buttons)
            button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }

    std::vector<QRadioButton*> m_buttons;
};

} // namespace

// An empty vector makes no group; otherwise the group's QObject parent owns it.
void makeOptionGroup(std::vector<QRadioButton*> buttons)
{
    if (!buttons.empty())
        new OptionGroup(std::move(buttons));
}

} // namespace tarvenor::ui
