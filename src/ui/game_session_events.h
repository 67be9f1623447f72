#pragma once

#include "core/runs/game_sessions.h"

#include <QObject>
#include <QString>

#include <filesystem>

class QSocketNotifier;

namespace tarvenor::ui {

/// The event loop's side of GameSessions: hears the games end, and runs the firm end of a quit
/// from the pad after its grace time. The logic stays in GameSessions; this only listens and
/// tells the windows what happened.
class GameSessionEvents : public QObject {
    Q_OBJECT
public:
    GameSessionEvents(std::filesystem::path programDir, std::filesystem::path helperDir,
                      QObject* parent);
    /// Waits for the play history's saves asked for until now: none is lost at close.
    ~GameSessionEvents() override;

    GameSessions& sessions() { return m_sessions; }
    const GameSessions& sessions() const { return m_sessions; }
    bool anyRunning() const { return m_sessions.anyRunning(); }

    /// A press of Run: starts the chosen game. Why it did not start comes through say.
    void start(Declarations& run, const LaunchControls& controls, const SettingsFile& settings,
               ProcessStarter& starter, std::string_view knownMissing);

    /// The player held the pad's combination: the games are asked to end, the launcher comes
    /// back at once, and what is left of them is ended for good after the grace time.
    void quit();

signals:
    /// A game started, or the last one ended: whether one runs now.
    void runningChanged(bool running);
    /// The launcher should come back to the front, the same title chosen.
    void backToLauncher();
    /// A message for the player, in their words.
    void say(const QString& message);
    /// A play of row is on its way to the history.
    void played(int row);
    /// One of the play history's reads or saves is done (told on the window's thread).
    void historyKept(const tarvenor::PlayHistoryKeeper::Kept& kept);

private:
    void onEnded();

    GameSessions m_sessions;
    QSocketNotifier* m_endNotifier = nullptr;
};

} // namespace tarvenor::ui
