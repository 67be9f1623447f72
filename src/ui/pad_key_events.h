#pragma once

#include "core/pads/pad_navigation.h"
#include "core/pads/quit_hold.h"
// A seam the windows take from the platform directly, as they do the process starter and the
// ROM scanner's process (docs/ARCHITECTURE.md): pads are heard on the window's thread, as keys
// are.
#include "platform/pads/pad_input.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class QAbstractButton;
class QAbstractItemView;
class QSocketNotifier;
class QTimer;
class QWidget;

namespace tarvenor::ui {

/// Turns what pads and sticks do into ordinary key events for the launcher's windows, so that
/// each control keeps its own keyboard behaviour. On the main window up and down move the game
/// list wherever the focus is and a press runs the game; on a dialog or a message they go to the
/// focused control, and East closes it. Nothing reaches the windows while another program's
/// window is active. While a game the launcher started runs, the pads are heard for one thing
/// only, the combination that ends it (quitHeld).
class PadKeyEvents : public QObject {
    Q_OBJECT
public:
    /// withoutDevices: SDL is loaded at once, for pads without a device node (SDL's virtual
    /// ones); otherwise only when a joystick is plugged in.
    PadKeyEvents(QWidget* mainWindow, QAbstractItemView* gameList, QAbstractButton* runButton,
                 bool withoutDevices = false);
    ~PadKeyEvents() override;

    /// Loads SDL and starts listening. False, with the reason, when there can be no pads.
    bool start(std::string* failure = nullptr);

    /// Reads what the pads did and acts on it. The pads wake it; a test may call it at once.
    void poll();

    /// For tests: pads without a device node are watched through node (see PadInput).
    void watchPadsWithoutNodeThrough(std::string node)
    {
        m_input.watchPadsWithoutNodeThrough(std::move(node));
    }

    /// For tests: the clock that the pads' holds and repeats go by, in place of the steady clock
    /// (an empty one puts the steady clock back).
    void setClock(std::function<PadNavigation::Time()> clock) { m_clock = std::move(clock); }

    /// The SDL version in use; empty before start.
    std::string sdlVersion() const { return m_input.sdlVersion(); }

    /// A game the launcher started runs (with the combination that ends it), or the last one
    /// ended.
    void setGameRunning(bool running, QuitCombination combination = {});

signals:
    /// The combination that ends the games was held for its time while a game ran.
    void quitHeld();

private:
    void perform(PadCommand command);
    void onActivationChanged();
    void schedule();
    void updateListening();
    PadNavigation::Time now() const;

    QPointer<QWidget> m_mainWindow;
    QPointer<QAbstractItemView> m_gameList;
    QPointer<QAbstractButton> m_runButton;
    PadInput m_input;
    PadNavigation m_navigation;
    QuitHold m_quit;
    QTimer* m_timer = nullptr;
    QSocketNotifier* m_wake = nullptr;
    std::function<PadNavigation::Time()> m_clock;
};

} // namespace tarvenor::ui
