#pragma once

#include "game_pads.h"
#include "pad_navigation.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <map>
#include <string>

class QAbstractButton;
class QAbstractItemView;
class QFileSystemWatcher;
class QTimer;
class QWidget;

namespace tarvenor {
class DeviceNodeWatch;
}

namespace tarvenor::ui {

/// Drives the launcher's windows from pads and sticks, through ordinary key events to the
/// controls, so that each keeps its own keyboard behaviour. On the main window up and down move
/// the game list wherever the focus is and a press runs the game; on a dialog or a message they
/// go to the focused control, and East closes it. Nothing reaches the windows while another
/// program's window is active.
class PadNavigator : public QObject {
    Q_OBJECT
public:
    PadNavigator(QWidget* mainWindow, QAbstractItemView* gameList, QAbstractButton* runButton);
    ~PadNavigator() override;

    /// Loads SDL and starts listening. False, with the reason, when there can be no pads.
    bool start(std::string* failure = nullptr);

    /// Reads what the pads did and acts on it. Its timer calls it; a test may call it at once.
    void poll();

    /// The SDL version in use; empty before start.
    std::string sdlVersion() const { return m_pads.version(); }

private:
    void perform(PadCommand command);
    void onActivationChanged();
    void onDevicesChanged();
    void schedule();
    /// Watches the device node of each pad that has one, so that a pad wakes the launcher only
    /// when used; a pad without one is read on a timer.
    void watchDevices();
    static PadNavigation::Time now();

    QPointer<QWidget> m_mainWindow;
    QPointer<QAbstractItemView> m_gameList;
    QPointer<QAbstractButton> m_runButton;
    GamePads m_pads;
    PadNavigation m_navigation;
    QTimer* m_timer = nullptr;
    QFileSystemWatcher* m_deviceFolders = nullptr;
    PadNavigation::Time m_lookForDevicesUntil{};
    std::map<std::string, DeviceNodeWatch*> m_deviceNodes;
    bool m_unwatchedPad = false; ///< a pad whose input only a timer can see
};

} // namespace tarvenor::ui
