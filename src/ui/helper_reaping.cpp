#include "ui/helper_reaping.h"

// A seam the windows take from the platform directly: collecting a helper's end is an
// operating-system service the event loop waits on.
#include "platform/processes/helper_process.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <unistd.h>
#include <utility>

namespace tarvenor::ui {
namespace {

// How soon, and at most how seldom, a helper that was told to end is looked for, to reap it.
constexpr int kReapMs = 500;
constexpr int kReapMostMs = 60000;

bool g_holdReaping = false;

bool reapedNow(pid_t helper)
{
    return !g_holdReaping && reapIfEnded(helper);
}

void reapLater(QObject* context, pid_t helper, int afterMs, std::function<void()> reaped)
{
    // A helper stuck in a mount that never answers cannot end even when killed: it is looked for
    // less and less often, so that the launcher stays idle meanwhile. Its id stays its own until
    // it is reaped here, and it is never signalled by that id after that.
    QTimer::singleShot(afterMs, context, [context, helper, afterMs, reaped = std::move(reaped)] {
        if (!reapedNow(helper))
            reapLater(context, helper, std::min(afterMs * 2, kReapMostMs), std::move(reaped));
        else if (reaped)
            reaped();
    });
}

} // namespace

bool endHelper(QObject* context, pid_t helper, std::function<void()> reaped)
{
    if (helper <= 0 || reapedNow(helper))
        return false;
    ::kill(helper, SIGKILL);
    reapLater(context, helper, kReapMs, std::move(reaped));
    return true;
}

bool stopHelper(QObject* context, QSocketNotifier*& output, pid_t& helper,
                std::function<void()> reaped)
{
    if (!output)
        return false;
    ::close(static_cast<int>(output->socket()));
    delete std::exchange(output, nullptr);
    return endHelper(context, std::exchange(helper, -1), std::move(reaped));
}

void holdReapingForTest(bool hold)
{
    g_holdReaping = hold;
}

} // namespace tarvenor::ui
