#include "pad_navigator.h"

#include "device_node_watch.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>

namespace tarvenor::ui {
namespace {

// A pad without a device node to watch is read this often, so that a press reaches the window
// well within one 60 Hz frame.
constexpr PadNavigation::Time kPadInterval{8};
// A device node appeared: udev needs a moment before SDL may open it.
constexpr PadNavigation::Time kLookInterval{100};
constexpr PadNavigation::Time kLookFor{3000};
const QString kInputFolder = QStringLiteral("/dev/input");

/// The commands that are keys: on the main window the list's go to the game list wherever the
/// focus is; everywhere else each goes to the focused control.
struct KeyRow {
    PadCommand command;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool toGameList;
};

const std::array<KeyRow, 6> kKeys{{
    {PadCommand::ListUp, Qt::Key_Up, Qt::NoModifier, true},
    {PadCommand::ListDown, Qt::Key_Down, Qt::NoModifier, true},
    {PadCommand::ListPageUp, Qt::Key_PageUp, Qt::NoModifier, true},
    {PadCommand::ListPageDown, Qt::Key_PageDown, Qt::NoModifier, true},
    {PadCommand::PreviousControl, Qt::Key_Backtab, Qt::ShiftModifier, false},
    {PadCommand::NextControl, Qt::Key_Tab, Qt::NoModifier, false},
}};

void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (target == nullptr)
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &release);
}

} // namespace

PadNavigator::PadNavigator(QWidget* mainWindow, QAbstractItemView* gameList,
                           QAbstractButton* runButton)
    : QObject(mainWindow), m_mainWindow(mainWindow), m_gameList(gameList), m_runButton(runButton)
{}

PadNavigator::~PadNavigator() = default;

bool PadNavigator::start(std::string* failure)
{
    if (!m_pads.start(failure))
        return false;
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { poll(); });
    // Queued: the application's idea of the active window is brought up to date after the
    // focus window changes.
    connect(
        qApp, &QGuiApplication::focusWindowChanged, this, [this] { onActivationChanged(); },
        Qt::QueuedConnection);
    // Pads come and go as device nodes. Watching their folders keeps the launcher asleep while
    // no pad is there, where asking SDL on a timer would wake it all the time.
    m_deviceFolders = new QFileSystemWatcher(this);
    m_deviceFolders->addPath(QDir(kInputFolder).exists() ? kInputFolder : QStringLiteral("/dev"));
    connect(m_deviceFolders, &QFileSystemWatcher::directoryChanged, this,
            [this] { onDevicesChanged(); });
    m_navigation.setActive(QApplication::activeWindow() != nullptr);
    poll();
    return true;
}

PadNavigation::Time PadNavigator::now()
{
    return std::chrono::duration_cast<PadNavigation::Time>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void PadNavigator::poll()
{
    std::vector<PadCommand> commands;
    const PadNavigation::Time time = now();
    bool devicesChanged = false;
    for (const PadEvent& event : m_pads.read()) {
        m_navigation.apply(event, time, commands);
        devicesChanged |=
            event.kind == PadEvent::Kind::Opened || event.kind == PadEvent::Kind::Closed;
    }
    m_navigation.tick(time, commands);
    for (const PadCommand command : commands)
        perform(command);
    if (devicesChanged)
        watchDevices();
    schedule();
}

void PadNavigator::watchDevices()
{
    std::map<std::string, DeviceNodeWatch*> kept;
    m_unwatchedPad = false;
    for (const std::string& path : m_pads.devicePaths()) {
        // Event nodes report only changes. Other nodes (hidraw) may report hundreds of times a
        // second whether anything changed or not: a timer costs less there.
        if (!path.starts_with("/dev/input/event")) {
            m_unwatchedPad = true;
            continue;
        }
        if (const auto found = m_deviceNodes.find(path); found != m_deviceNodes.end()) {
            kept.insert(m_deviceNodes.extract(found));
            continue;
        }
        auto* watch = new DeviceNodeWatch(path, this);
        if (!watch->isOpen()) {
            delete watch;
            m_unwatchedPad = true;
            continue;
        }
        connect(watch, &DeviceNodeWatch::activity, this, [this] { poll(); });
        watch->setEnabled(m_navigation.active());
        kept.emplace(path, watch);
    }
    for (const auto& [path, gone] : m_deviceNodes)
        gone->deleteLater();
    m_deviceNodes = std::move(kept);
}

void PadNavigator::schedule()
{
    if (m_timer == nullptr)
        return;
    const PadNavigation::Time time = now();
    std::optional<PadNavigation::Time> wait;
    auto sooner = [&wait](PadNavigation::Time candidate) {
        wait = wait ? std::min(*wait, candidate) : candidate;
    };
    if (m_unwatchedPad && m_navigation.active())
        sooner(kPadInterval);
    if (const auto repeat = m_navigation.nextRepeat())
        sooner(std::max(*repeat - time, PadNavigation::Time{0}));
    if (time < m_lookForDevicesUntil)
        sooner(kLookInterval);
    // Otherwise nothing runs until a pad is used, a window of the launcher is active again or a
    // device comes.
    if (wait)
        m_timer->start(static_cast<int>(wait->count()));
    else
        m_timer->stop();
}

void PadNavigator::onActivationChanged()
{
    const bool active = QApplication::activeWindow() != nullptr;
    if (active == m_navigation.active())
        return;
    // What the pads did until now happened before the change; only then does it take effect.
    poll();
    m_navigation.setActive(active);
    // While another program's window is in front, its input does not wake the launcher at all.
    for (const auto& [path, watch] : m_deviceNodes)
        watch->setEnabled(active);
    schedule();
}

void PadNavigator::onDevicesChanged()
{
    // The first input device brings its folder with it; from then on only that folder counts.
    if (!m_deviceFolders->directories().contains(kInputFolder) && QDir(kInputFolder).exists()) {
        m_deviceFolders->removePaths(m_deviceFolders->directories());
        m_deviceFolders->addPath(kInputFolder);
    }
    m_lookForDevicesUntil = now() + kLookFor;
    poll();
}

void PadNavigator::perform(PadCommand command)
{
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr)
        return;
    QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
    const bool main = window == m_mainWindow;
    for (const KeyRow& row : kKeys) {
        if (row.command == command) {
            sendKey(main && row.toGameList ? m_gameList.data() : focus, row.key, row.modifiers);
            return;
        }
    }
    if (command == PadCommand::Press) {
        if (main) {
            if (m_runButton && m_runButton->isEnabled())
                m_runButton->click();
        } else if (qobject_cast<QAbstractButton*>(focus)) {
            // The key that presses a focused button; Enter stays without meaning.
            sendKey(focus, Qt::Key_Space);
        }
    } else if (command == PadCommand::Close && !main) {
        // Never the main window: a pad does not end the launcher.
        window->close();
    }
}

} // namespace tarvenor::ui
