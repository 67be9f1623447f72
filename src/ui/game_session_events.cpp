#include "ui/game_session_events.h"

#include <QDate>
#include <QSocketNotifier>
#include <QTimer>

#include <utility>

namespace tarvenor::ui {

GameSessionEvents::GameSessionEvents(std::filesystem::path programDir,
                                     std::filesystem::path helperDir, QObject* parent)
    : QObject(parent), m_sessions(std::move(programDir), std::move(helperDir))
{
    // The history's reads and saves are done on its own thread; what they came to is told here,
    // on the window's.
    m_sessions.history().setListener([this](const PlayHistoryKeeper::Kept& kept) {
        QMetaObject::invokeMethod(
            this, [this, kept] { emit historyKept(kept); }, Qt::QueuedConnection);
    });
}

GameSessionEvents::~GameSessionEvents()
{
    // What is told meanwhile is posted to this object, and goes with it.
    m_sessions.history().finish();
    m_sessions.history().setListener({});
}

void GameSessionEvents::start(Declarations& run, const LaunchControls& controls,
                              const SettingsFile& settings, ProcessStarter& starter,
                              std::string_view knownMissing)
{
    const std::optional<std::string> failure =
        m_sessions.start(run, controls, settings, starter, knownMissing);
    if (failure) {
        emit say(QString::fromStdString(*failure));
        return;
    }
    if (m_endNotifier == nullptr && GameSessions::notifier() >= 0) {
        m_endNotifier = new QSocketNotifier(GameSessions::notifier(), QSocketNotifier::Read, this);
        connect(m_endNotifier, &QSocketNotifier::activated, this, [this] { onEnded(); });
    }
    if (m_sessions.anyRunning())
        emit runningChanged(true);
}

void GameSessionEvents::onEnded()
{
    const GameSessions::Ended ended =
        m_sessions.takeEnded(QDate::currentDate().toString(Qt::ISODate).toStdString());
    if (!ended.any)
        return;
    // Back from the last game: first, so that a message about the run stands above the window.
    // While another game the launcher started still runs, perhaps full screen, the window stays
    // where it is.
    if (ended.backToLauncher) {
        emit runningChanged(false);
        emit backToLauncher();
    }
    for (const std::string& failure : ended.failures)
        emit say(QString::fromStdString(failure));
    for (const int row : ended.rowsPlayed)
        emit played(row);
}

void GameSessionEvents::quit()
{
    const std::vector<pid_t> groups = m_sessions.quit();
    // At once, not when the games have ended: one that ignores the request keeps its window
    // until it is ended for good.
    emit backToLauncher();
    if (!groups.empty())
        QTimer::singleShot(GameSessions::kGraceToEnd, this,
                           [this, groups] { m_sessions.endWhatIsLeft(groups); });
}

} // namespace tarvenor::ui
