#include "ui/pad_key_events.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>

namespace tarvenor::ui {
namespace {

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

PadKeyEvents::PadKeyEvents(QWidget* mainWindow, QAbstractItemView* gameList,
                           QAbstractButton* runButton, bool withoutDevices)
    : QObject(mainWindow), m_mainWindow(mainWindow), m_gameList(gameList), m_runButton(runButton),
      m_input("/dev/input", withoutDevices)
{}

PadKeyEvents::~PadKeyEvents() = default;

bool PadKeyEvents::start(std::string* failure)
{
    if (!m_input.start(failure))
        return false;
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { poll(); });
    if (m_input.descriptor() >= 0) {
        m_wake = new QSocketNotifier(m_input.descriptor(), QSocketNotifier::Read, this);
        connect(m_wake, &QSocketNotifier::activated, this, [this] { poll(); });
    }
    // Queued: the application's idea of the active window is brought up to date after the
    // focus window changes.
    connect(
        qApp, &QGuiApplication::focusWindowChanged, this, [this] { onActivationChanged(); },
        Qt::QueuedConnection);
    m_navigation.setActive(QApplication::activeWindow() != nullptr);
    updateListening();
    poll();
    return true;
}

PadNavigation::Time PadKeyEvents::now() const
{
    if (m_clock)
        return m_clock();
    return std::chrono::duration_cast<PadNavigation::Time>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void PadKeyEvents::poll()
{
    std::vector<PadCommand> commands;
    const PadNavigation::Time time = now();
    for (const PadEvent& event : m_input.read(time)) {
        m_navigation.apply(event, time, commands);
        m_quit.apply(event, time);
    }
    m_navigation.tick(time, commands);
    for (const PadCommand command : commands)
        perform(command);
    const bool quit = m_quit.fire(time);
    schedule();
    if (quit)
        emit quitHeld();
}

void PadKeyEvents::schedule()
{
    if (m_timer == nullptr)
        return;
    const PadNavigation::Time time = now();
    std::optional<PadNavigation::Time> wait = m_input.nextLook(time);
    for (const auto& at : {m_navigation.nextRepeat(), m_quit.due()}) {
        if (!at)
            continue;
        const PadNavigation::Time due = std::max(*at - time, PadNavigation::Time{0});
        wait = wait ? std::min(*wait, due) : due;
    }
    // Otherwise nothing runs until a pad is used, a window of the launcher is active again or a
    // device comes.
    if (wait)
        m_timer->start(static_cast<int>(wait->count()));
    else
        m_timer->stop();
}

void PadKeyEvents::onActivationChanged()
{
    const bool active = QApplication::activeWindow() != nullptr;
    if (active == m_navigation.active())
        return;
    // What the pads did until now happened before the change; only then does it take effect.
    poll();
    m_navigation.setActive(active);
    updateListening();
    schedule();
}

void PadKeyEvents::updateListening()
{
    using Listening = PadInput::Listening;
    // While another program's window is in front its input does not wake the launcher at all,
    // unless that is a game the launcher started, which the pads may end.
    if (m_navigation.active())
        m_input.setListening(Listening::Closely);
    else
        m_input.setListening(m_quit.watching() ? Listening::ForHold : Listening::No);
}

void PadKeyEvents::setGameRunning(bool running, QuitCombination combination)
{
    // What the pads did until now happened before the game started.
    poll();
    if (running)
        m_quit.setCombination(std::move(combination));
    m_quit.setWatching(running);
    updateListening();
    schedule();
}

void PadKeyEvents::perform(PadCommand command)
{
    // An open menu takes the pad: up and down move in it, A picks, B or Y closes it.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        const std::array<std::pair<PadCommand, int>, 6> menuKeys{
            {{PadCommand::ListUp, Qt::Key_Up},
             {PadCommand::ListDown, Qt::Key_Down},
             {PadCommand::Press, Qt::Key_Return},
             {PadCommand::Run, Qt::Key_Return},
             {PadCommand::Close, Qt::Key_Escape},
             {PadCommand::Menu, Qt::Key_Escape}}};
        for (const auto& [menuCommand, key] : menuKeys) {
            if (menuCommand == command)
                sendKey(popup, key);
        }
        return;
    }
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
    if (command == PadCommand::Menu) {
        // The game list's menu, wherever the focus is on the main window.
        if (main)
            sendKey(m_gameList.data(), Qt::Key_Menu);
        return;
    }
    // On the main window Start runs the game from anywhere and A runs it from the game list;
    // nothing else does, so B, pressed to back out, never starts a game.
    const bool run = main
                     && (command == PadCommand::Run
                         || (command == PadCommand::Press && focus == m_gameList.data()));
    if (run) {
        if (m_runButton && m_runButton->isEnabled())
            m_runButton->click();
    } else if (command == PadCommand::Press || command == PadCommand::Run) {
        // The key that presses a focused check box, option or button, as on a keyboard; Enter
        // stays without meaning.
        if (qobject_cast<QAbstractButton*>(focus))
            sendKey(focus, Qt::Key_Space);
    } else if (command == PadCommand::Close && !main) {
        // Never the main window: a pad does not end the launcher.
        window->close();
    }
}

} // namespace tarvenor::ui
